/*
 * Scans and converts text without depending on the locale. nextCodePoint is the strict UTF-8
 * decoder under isValidUtf8 and scanLines, and removingPercentEncoding checks its result with it.
 * The number readers share skipSpaceAndSign, take the longest number at the front and ignore what
 * follows; text without a number gives 0.
 */
#include "platform/Text.h"

#include <glib.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace platform {

namespace {

// The length of the UTF-8 sequence that begins with the byte, 0 for a byte that cannot begin one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes from 0xF5 lie past U+10FFFF.
    // Continuation bytes, 0x80 to 0xBF, fall through to 0 as well.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Overlong forms, surrogates and code points past U+10FFFF are refused through the second byte.
bool secondByteFits(unsigned char lead, unsigned char second) {
    // The limits sit at the edges of the valid ranges: E0 A0 80 is U+0800, ED 9F BF is U+D7FF just
    // before the surrogates, F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
    if (lead == 0xE0)
        return second >= 0xA0;
    if (lead == 0xED)
        return second <= 0x9F;
    if (lead == 0xF0)
        return second >= 0x90;
    if (lead == 0xF4)
        return second <= 0x8F;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAsciiSpace(char c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// Passes one sign at most, so "+-5" stops at the minus and holds no number. Callers look at the
// character before the returned offset to learn the sign.
std::size_t skipSpaceAndSign(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isAsciiSpace(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    return at;
}

// The end of the decimal number that begins at the offset (after the sign), or the offset itself when
// no digit begins one; an exponent without digits is not part of it.
std::size_t decimalEnd(std::string_view text, std::size_t at) {
    const std::size_t digitsStart = at;
    at = skipDigits(text, at);
    bool any = at > digitsStart;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = at + 1;
        const std::size_t fractionEnd = skipDigits(text, fraction);
        // The point belongs to the number when a digit stands on either side: "5." and ".5" are
        // taken whole, while "." alone is no number.
        if (fractionEnd > fraction || any)
            at = fractionEnd;
        any = any || fractionEnd > fraction;
    }
    if (!any)
        return digitsStart;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t exponentEnd = skipDigits(text, exponent);
        // "1e5" is taken whole, but "1e+" ends after the 1.
        if (exponentEnd > exponent)
            at = exponentEnd;
    }
    return at;
}

}  // namespace

// The offset moves past the sequence on success and stays put otherwise. None means either the end
// or malformed bytes, so callers compare the offset with the size first.
std::optional<char32_t> Text::nextCodePoint(std::string_view bytes, std::size_t& offset) {
    if (offset >= bytes.size())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[offset]);
    const std::size_t length = sequenceLength(lead);
    if (length == 0 || bytes.size() - offset < length)
        return std::nullopt;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    // E2 82 AC starts with 2, becomes 0x82 and ends as U+20AC.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[offset + k]);
        if ((next & 0xC0) != 0x80 || (k == 1 && !secondByteFits(lead, next)))
            return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    offset += length;
    return point;
}

bool Text::isValidUtf8(std::string_view bytes) {
    for (std::size_t offset = 0; offset < bytes.size();)
        if (!nextCodePoint(bytes, offset))
            return false;
    return true;
}

bool Text::isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool Text::isWhitespace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// A byte that is no UTF-8 counts as a character of its own that is neither white space nor a line break,
// so a text that was not checked first is still scanned to its end.
std::vector<std::string> Text::scanLines(std::string_view text) {
    // Moves at least one byte each time, which is what makes the loops below end. The offset must
    // lie inside the text.
    const auto next = [text](std::size_t& at) {
        const auto point = nextCodePoint(text, at);
        if (point)
            return *point;
        ++at;
        return char32_t{0xFFFD};
    };
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        const char32_t first = next(end);
        // Skips indentation, blank lines and the break that ended the previous line. White space
        // at a line's end is kept: "  a b \n\n c" gives "a b " and "c".
        if (isWhitespace(first) || isNewline(first)) {
            at = end;
            continue;
        }
        while (end < text.size()) {
            // The break is read through a copy of the offset, so the line ends before it.
            std::size_t after = end;
            if (isNewline(next(after)))
                break;
            end = after;
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

bool Text::beginsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}

// An empty pattern is never contained, although find would report it at 0; beginsWith does accept
// an empty prefix.
bool Text::contains(std::string_view text, std::string_view pattern) {
    return !pattern.empty() && text.find(pattern) != std::string_view::npos;
}

// The characters are a set of single bytes, so they should be ASCII. The result is a view into the
// text and must not outlive it.
std::string_view Text::trimmed(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) + 1 - first);
}

std::string Text::removingAll(std::string_view text, std::string_view piece) {
    // An empty piece would be found at the same place forever.
    if (piece.empty())
        return std::string(text);
    std::string kept;
    kept.reserve(text.size());
    std::size_t from = 0;
    // Goes through once from left to right, so a piece formed by joining the remains stays:
    // removing "ab" from "aabb" gives "ab".
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, from)) {
        kept.append(text.substr(from, at - from));
        from = at + piece.size();
    }
    kept.append(text.substr(from));
    return kept;
}

std::int32_t Text::leadingInteger(std::string_view text) {
    std::size_t at = skipSpaceAndSign(text);
    const bool negative = at > 0 && text[at - 1] == '-';
    long long value = 0;
    // The value is held at 2147483648, one past INT32_MAX, so that any number of digits fits and
    // INT32_MIN can still be reached after negation. "-2147483649" gives -2147483648, and the same
    // digits without the sign give 2147483647.
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// GLib reads the number in every locale alike and gives an infinity past the range of a double; the
// digits handed to it are checked first, so it never sees a word such as "inf".
float Text::leadingDecimal(std::string_view text) {
    const std::size_t start = skipSpaceAndSign(text);
    const std::size_t end = decimalEnd(text, start);
    if (end == start)
        return 0;
    std::size_t from = start;
    // decimalEnd starts after the sign, so the sign is taken back in here.
    if (from > 0 && (text[from - 1] == '-' || text[from - 1] == '+'))
        --from;
    const std::string number(text.substr(from, end - from));
    const double value = g_ascii_strtod(number.c_str(), nullptr);
    // Converting a double beyond the float range is undefined, so "1e39" is turned into infinity
    // explicitly.
    if (std::fabs(value) > FLT_MAX)
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}

std::optional<std::string> Text::removingPercentEncoding(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        // The length is checked before either digit is read, so "%4" at the end of the text gives
        // none. "%41" gives 4 * 16 + 1 = 65, an "A".
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high < 0 ? -1 : hexValue(text[i + 2]);
        if (low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Checked after decoding, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return bytes;
}

}  // namespace platform
