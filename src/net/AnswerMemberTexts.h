#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The string values of the top-level members of a JSON object text, decoded straight from the text. The
// JSON reader keeps two growing copies of every string token it reads, so a long text in an answer would
// cost several times its size; here each is decoded once into a text of its own length, and the reader
// is given the answer with each such value emptied (see Iterator), so that it holds nothing long itself.
class AnswerMemberTexts {
  public:
    // The text begins with an object (after a byte order mark and blanks, which the reader skips).
    static bool startsWithObject(const std::string& text);
    // The values of a text that starts with an object, in the order of the text. None when one of them
    // does not decode as a JSON string (the reader would refuse it as well). Text that is no JSON at all
    // may still give values: the reader's own verdict decides.
    static std::optional<AnswerMemberTexts> find(const std::string& text);

    std::vector<std::string>& values() { return values_; }

    // The characters of the text with each found value emptied to "".
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default;
        Iterator(const std::string* text, const AnswerMemberTexts* found, std::size_t at);
        reference operator*() const { return (*text_)[at_]; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

      private:
        const std::string* text_ = nullptr;
        const AnswerMemberTexts* found_ = nullptr;
        std::size_t at_ = 0;
        std::size_t nextSpan_ = 0;
    };

    Iterator begin(const std::string& text) const { return {&text, this, 0}; }
    Iterator end(const std::string& text) const { return {&text, this, text.size()}; }

  private:
    // The offset of the object's "{", or npos.
    static std::size_t objectStart(const std::string& text);
    // Decodes the JSON string whose quotes stand at the two offsets; false when it is not valid.
    static bool decode(const std::string& text, std::size_t open, std::size_t close, std::string& out);
    // The offset of the quote that ends the string opened at the offset; npos when none does.
    static std::size_t closingQuote(const std::string& text, std::size_t open);

    // The offsets of the opening and closing quote of each value.
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
    std::vector<std::string> values_;
};
