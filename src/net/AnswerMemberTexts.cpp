/*
 * Scans a JSON text once from left to right and takes out the string values of its outermost
 * object without building a tree. The scan tracks the nesting depth and the last significant
 * character to tell values from keys, decodes each value and stores its quote offsets in step with
 * the decoded texts. The iterator later walks the text again and uses those offsets to jump over
 * each value's content, so it must be given the same, unchanged text that was scanned.
 */
#include "net/AnswerMemberTexts.h"

#include <glib.h>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendUtf8(std::string& out, gunichar code) {
    char bytes[6];
    out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(code, bytes)));
}

// Four hexadecimal digits at the offset; none for anything else.
std::optional<gunichar> hexQuad(const std::string& text, std::size_t at, std::size_t close) {
    // The limit is the closing quote, not the end of the text, so an escape cannot borrow digits
    // from beyond its string.
    if (at + 4 > close)
        return std::nullopt;
    gunichar code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = g_ascii_xdigit_value(text[i]);
        if (digit < 0)
            return std::nullopt;
        code = code * 16 + static_cast<gunichar>(digit);
    }
    return code;
}

// The character of a "\u" escape at the offset (a surrogate pair takes two), and the offset after it.
std::optional<std::pair<gunichar, std::size_t>> unicodeEscape(const std::string& text, std::size_t at,
                                                              std::size_t close) {
    // The offset is that of the backslash, so the digits start two further on. A low surrogate
    // with no high one before it is refused.
    const auto first = hexQuad(text, at + 2, close);
    if (!first || (*first >= 0xDC00 && *first <= 0xDFFF))
        return std::nullopt;
    if (*first < 0xD800 || *first > 0xDBFF)
        return std::pair{*first, at + 6};
    if (at + 8 > close || text[at + 6] != '\\' || text[at + 7] != 'u')
        return std::nullopt;
    const auto second = hexQuad(text, at + 8, close);
    if (!second || *second < 0xDC00 || *second > 0xDFFF)
        return std::nullopt;
    return std::pair{0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00), at + 12};
}

// '\0' stands for an unknown escape; it cannot be mistaken for a result, as no one-letter escape
// yields it.
char plainEscape(char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '/':
            return '/';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return '\0';
    }
}

}  // namespace

std::size_t AnswerMemberTexts::closingQuote(const std::string& text, std::size_t open) {
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at;
    }
    return std::string::npos;
}

// The text is UTF-8 already (the caller checks); what is left to check is what JSON forbids in a string.
bool AnswerMemberTexts::decode(const std::string& text, std::size_t open, std::size_t close,
                               std::string& out) {
    out.reserve(close - open - 1);
    for (std::size_t at = open + 1; at < close;) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '\\') {
            out += c;
            ++at;
            continue;
        }
        const char kind = at + 1 < close ? text[at + 1] : '\0';
        if (kind == 'u') {
            const auto escaped = unicodeEscape(text, at, close);
            if (!escaped)
                return false;
            appendUtf8(out, escaped->first);
            at = escaped->second;
            continue;
        }
        const char plain = plainEscape(kind);
        if (plain == '\0')
            return false;
        out += plain;
        at += 2;
    }
    return true;
}

std::size_t AnswerMemberTexts::objectStart(const std::string& text) {
    std::size_t at = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at < text.size() && text[at] == '{' ? at : std::string::npos;
}

bool AnswerMemberTexts::startsWithObject(const std::string& text) {
    return objectStart(text) != std::string::npos;
}

std::optional<AnswerMemberTexts> AnswerMemberTexts::find(const std::string& text) {
    AnswerMemberTexts found;
    std::size_t at = objectStart(text);
    // A text that is no object gives an empty result; none is kept for a value that does not
    // decode.
    if (at == std::string::npos)
        return found;
    int depth = 0;
    char last = '\0';  // the last character outside strings that is not blank
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t close = closingQuote(text, at);
            if (close == std::string::npos)
                break;
            // At depth 1 a string after ':' is a member's value; a key follows '{' or ','. In
            // {"a":"x","b":["y"]} only "x" is taken, since "y" stands at depth 2.
            if (depth == 1 && last == ':') {
                std::string value;
                if (!decode(text, at, close, value))
                    return std::nullopt;
                found.spans_.emplace_back(at, close);
                found.values_.push_back(std::move(value));
            }
            // Going on from the closing quote keeps brackets and colons inside the string from
            // changing the depth or the last character.
            at = close;
            last = '"';
        } else if (!isBlank(c)) {
            depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
            last = c;
        }
    }
    return found;
}

AnswerMemberTexts::Iterator::Iterator(const std::string* text, const AnswerMemberTexts* found, std::size_t at)
    : text_(text), found_(found), at_(at) {}

// At the opening quote of a found value the next character is its closing quote.
AnswerMemberTexts::Iterator& AnswerMemberTexts::Iterator::operator++() {
    // The spans ascend, so one index is enough as long as the walk starts at offset 0. In
    // {"a":"xyz"} the span is (5, 9): the step from 5 lands on 9, and the characters read are
    // {"a":""}.
    const auto& spans = found_->spans_;
    if (nextSpan_ < spans.size() && at_ == spans[nextSpan_].first) {
        at_ = spans[nextSpan_].second;
        ++nextSpan_;
    } else {
        ++at_;
    }
    return *this;
}
