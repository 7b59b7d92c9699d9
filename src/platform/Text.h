#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text tests and readings that the system's code shares, each as the phone platform's text class
// does it. Texts are UTF-8 bytes.
class Text {
  public:
    Text() = delete;

    // The platform's text for an absent object where a format puts one in a text.
    static constexpr const char* kAbsentObject = "(null)";

    // UTF-8 as the platform decodes it: code points up to U+10FFFF in their shortest form, no surrogate
    // halves. A NUL byte is a character like any other.
    static bool isValidUtf8(std::string_view bytes);
    // The code point that begins at the offset, and the offset moved past it; none, with the offset
    // unchanged, when the bytes there are no UTF-8.
    static std::optional<char32_t> nextCodePoint(std::string_view bytes, std::size_t& offset);
    // The platform's newline characters (LF, VT, FF, CR, NEL, LINE and PARAGRAPH SEPARATOR) and its white
    // space (the tab and the space separators).
    static bool isNewline(char32_t c);
    static bool isWhitespace(char32_t c);
    // The lines that the platform's text scanner reads from a UTF-8 text: white space and line breaks
    // before a line are skipped, and the line runs to the next line break, so its trailing blanks stay.
    static std::vector<std::string> scanLines(std::string_view text);

    // Whether the text begins with the prefix; every text begins with "".
    static bool beginsWith(std::string_view text, std::string_view prefix);
    // Whether the pattern occurs anywhere in the text (case-sensitive). The empty pattern never matches,
    // as the platform's containment test never finds "".
    static bool contains(std::string_view text, std::string_view pattern);
    // The text without the given characters at its start and its end.
    static std::string_view trimmed(std::string_view text, std::string_view characters = " \t");
    // The text with every occurrence of the piece removed, found from left to right without overlapping;
    // an occurrence that only the removal forms stays. In one pass over the text, however many there are.
    static std::string removingAll(std::string_view text, std::string_view piece);

    // The number that opens a text, as the platform's intValue and floatValue read it: ASCII white space
    // is skipped, then a sign and digits (for a decimal also a fraction and an exponent); 0 when no number
    // opens the text, words such as "inf" and "nan" included. Beyond the type's range an integer stops at
    // its limit and a decimal is infinite; a decimal too small for a float is 0. Nothing throws.
    static std::int32_t leadingInteger(std::string_view text);
    static float leadingDecimal(std::string_view text);

    // Every percent escape decoded, as the platform's decoding does it: none when an escape is malformed
    // or the decoded bytes are not UTF-8.
    static std::optional<std::string> removingPercentEncoding(std::string_view text);
};

}  // namespace platform
