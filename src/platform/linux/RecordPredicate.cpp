/*
 * Reads predicate text from left to right and tests records against the result. parse() calls
 * comparison() in a loop, and each call takes a name, an operator and a quoted text from the same
 * Cursor; takeAnd() decides whether another round follows. A failed read ends the whole parse with
 * nullopt, so callers never see half a predicate. matches() needs only the stored comparisons.
 */
#include "platform/linux/RecordPredicate.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

// A cursor over the predicate text; every read either consumes what it wanted or leaves the cursor.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && g_ascii_isspace(text_[pos_]))
            ++pos_;
    }
    bool atEnd() const { return pos_ == text_.size(); }
    bool take(std::string_view word, bool ignoreCase = false) {
        // The length check comes first because the view has no terminator to stop the comparison
        // below at its end.
        if (text_.size() - pos_ < word.size())
            return false;
        const auto slice = text_.substr(pos_, word.size());
        const bool same =
            ignoreCase ? g_ascii_strncasecmp(slice.data(), word.data(), word.size()) == 0 : slice == word;
        if (same)
            pos_ += word.size();
        return same;
    }
    std::optional<std::string> identifier() {
        const size_t start = pos_;
        while (pos_ < text_.size() && (g_ascii_isalnum(text_[pos_]) || text_[pos_] == '_'))
            ++pos_;
        // Callers must give up on nullopt rather than try another read, since the cursor may
        // already have moved past a leading digit.
        if (pos_ == start || g_ascii_isdigit(text_[start]))
            return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }
    std::optional<std::string> quoted() {
        if (atEnd() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            return std::nullopt;
        const char quote = text_[pos_++];
        std::string value;
        // The other kind of quote needs no backslash inside the text: "it's" and 'it\'s' both give
        // it's. A backslash before any other character, as in \n, refuses the text.
        while (pos_ < text_.size() && text_[pos_] != quote) {
            char c = text_[pos_++];
            if (c == '\\') {
                if (pos_ == text_.size())
                    return std::nullopt;
                c = text_[pos_++];
                if (c != '\\' && c != '\'' && c != '"')
                    return std::nullopt;
            }
            value.push_back(c);
        }
        // Reaching the end here means that the closing quote is missing.
        if (pos_ == text_.size())
            return std::nullopt;
        ++pos_;
        return value;
    }
    // The keyword must stand alone: "ANDx" is no AND.
    bool takeAnd() {
        // The symbol needs no boundary after it, so a name may follow it directly.
        if (take("&&"))
            return true;
        const size_t start = pos_;
        if (!take("AND", true))
            return false;
        if (!atEnd() && (g_ascii_isalnum(text_[pos_]) || text_[pos_] == '_')) {
            pos_ = start;
            return false;
        }
        return true;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

std::optional<RecordPredicate::Comparison> comparison(Cursor& cursor, const RecordEntity& entity) {
    cursor.skipSpace();
    auto attribute = cursor.identifier();
    if (!attribute)
        return std::nullopt;
    const auto& known = entity.attributes;
    if (std::find(known.begin(), known.end(), *attribute) == known.end())
        return std::nullopt;
    cursor.skipSpace();
    if (!cursor.take("=="))
        return std::nullopt;
    cursor.skipSpace();
    auto value = cursor.quoted();
    if (!value)
        return std::nullopt;
    return RecordPredicate::Comparison{*attribute, *value};
}

}  // namespace

std::optional<RecordPredicate> RecordPredicate::parse(const std::string& text, const RecordEntity& entity) {
    RecordPredicate predicate;
    if (text.empty())
        return predicate;
    Cursor cursor(text);
    // A comparison must follow each AND, so a trailing one fails, and so does text made only of
    // spaces.
    do {
        auto next = comparison(cursor, entity);
        if (!next)
            return std::nullopt;
        predicate.comparisons_.push_back(std::move(*next));
        cursor.skipSpace();
    } while (cursor.takeAnd());
    // Leftover text, such as an OR after a valid comparison, refuses the whole predicate.
    if (!cursor.atEnd())
        return std::nullopt;
    return predicate;
}

bool RecordPredicate::matches(const std::map<std::string, std::optional<std::string>>& values) const {
    return std::all_of(comparisons_.begin(), comparisons_.end(), [&](const Comparison& wanted) {
        // An attribute missing from the map fails just like one that is present but unset.
        auto found = values.find(wanted.attribute);
        return found != values.end() && found->second && *found->second == wanted.value;
    });
}

}  // namespace platform
