/*
 * Turns a predicate text into pairs of attribute and text, and tests a record's values against
 * them. The parser loops over a name, an equals sign and a quoted text, then expects the end or a
 * joiner. Anything else rejects the whole text, so a caller does not get a partial filter.
 */
#include "platform/fake/FakeRecordPredicate.h"

#include <algorithm>
#include <cctype>

namespace platform::fake {

namespace {

// Reads the text one token at a time; every read skips the white space before it.
class PredicateReader {
  public:
    explicit PredicateReader(const std::string& text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return pos_ == text_.size();
    }
    std::optional<std::string> identifier() {
        skipSpace();
        const auto start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (pos_ == start)
            return std::nullopt;
        return text_.substr(start, pos_ - start);
    }
    // Matches a prefix, not a whole word, and moves on only when it succeeds, so the caller can
    // try another form at the same place.
    bool literal(const std::string& word) {
        skipSpace();
        if (text_.compare(pos_, word.size(), word) != 0)
            return false;
        pos_ += word.size();
        return true;
    }
    // None without an opening quote or when the closing one is missing. The backslash itself is
    // dropped: 'it\'s' reads as it's, and the escaped quote does not end the text.
    std::optional<std::string> quoted() {
        skipSpace();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            return std::nullopt;
        const char quote = text_[pos_++];
        std::string value;
        while (pos_ < text_.size() && text_[pos_] != quote) {
            if (text_[pos_] == '\\' && pos_ + 1 < text_.size())
                ++pos_;
            value += text_[pos_++];
        }
        if (pos_ >= text_.size())
            return std::nullopt;
        ++pos_;
        return value;
    }

  private:
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    // A reference, so the text must outlive the reader.
    const std::string& text_;
    std::size_t pos_ = 0;
};

bool isAnd(const std::string& word) {
    std::string upper = word;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper == "AND";
}

}  // namespace

std::optional<FakeRecordPredicate> FakeRecordPredicate::parse(const std::string& text,
                                                              const RecordEntity& entity) {
    PredicateReader reader(text);
    FakeRecordPredicate predicate;
    do {
        auto attribute = reader.identifier();
        if (!attribute)
            return std::nullopt;
        const auto& known = entity.attributes;
        if (std::find(known.begin(), known.end(), *attribute) == known.end())
            return std::nullopt;
        // The longer form is tried first: otherwise "==" would match as "=" and leave a second "="
        // where the quoted text must begin.
        if (!reader.literal("==") && !reader.literal("="))
            return std::nullopt;
        auto value = reader.quoted();
        if (!value)
            return std::nullopt;
        predicate.comparisons_.emplace_back(std::move(*attribute), std::move(*value));
        // The text may end only here, right after a comparison. A trailing AND therefore fails in
        // the next round, which finds no attribute.
        if (reader.atEnd())
            return predicate;
        if (reader.literal("&&"))
            continue;
        // Reading a whole identifier lets "and" join in any case, while a longer word such as
        // "ANDb" is refused.
        auto joiner = reader.identifier();
        if (!joiner || !isAnd(*joiner))
            return std::nullopt;
    } while (true);
}

bool FakeRecordPredicate::matches(const FakeRecordValues& values) const {
    return std::all_of(comparisons_.begin(), comparisons_.end(), [&](const auto& comparison) {
        auto it = values.find(comparison.first);
        // An optional that holds none differs from every string, so an attribute stored as none
        // fails just like a missing one, even against an empty text.
        return it != values.end() && it->second == comparison.second;
    });
}

}  // namespace platform::fake
