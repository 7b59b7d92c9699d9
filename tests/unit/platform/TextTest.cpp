/*
 * Checks the static helpers of Text against tables of inputs with their expected results: UTF-8
 * validation and decoding, line scanning, prefix, substring and trimming, removal, number parsing
 * and percent-decoding. The tests share no state, so their order does not matter. Most inputs sit
 * on an edge, such as bytes cut short, empty arguments or values just out of range. Removal is
 * also compared with a plain reference loop on generated texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

using platform::Text;
using namespace std::string_literals;

TEST(Text, Utf8AsThePlatformDecodesIt) {
    // The bytes are a std::string, not a char pointer, so that the cases with an embedded NUL keep
    // their full length.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"a\0b"s, true},  // a NUL byte is a character like any other
        {"\0"s, true},
        {"\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBE", true},       // a noncharacter is still UTF-8
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // a surrogate half
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE3\x81", false},          // cut short
        {"\x80", false},
        {"ok\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Text::isValidUtf8(c.bytes), c.valid);
    }
    // Decoding starts at byte 1, after the "a", and takes three bytes, so the offset moves to 4.
    // When the sequence is cut short there is no value and the offset stays where it was.
    std::size_t offset = 1;
    EXPECT_EQ(Text::nextCodePoint("a\xE3\x81\x82", offset), U'\u3042');
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(Text::nextCodePoint("a\xE3\x81", offset = 1), std::nullopt);
    EXPECT_EQ(offset, 1u);
}

TEST(Text, ScansLinesAsThePlatformsScanner) {
    using Lines = std::vector<std::string>;
    // Leading blanks go, the ideographic space U+3000 included, but trailing ones stay, hence "a=1
    // \t". CR, LF and CRLF each end a line, and blank lines are dropped.
    EXPECT_EQ(Text::scanLines(" \t a=1 \t\r\n\r\n\u3000b\rc\n"), (Lines{"a=1 \t", "b", "c"}));
    // The literal is split because a hex escape takes in every hex digit after it: the "d", "e"
    // and "f" would otherwise become part of the escapes.
    EXPECT_EQ(Text::scanLines("a\u2028b\u2029c\xC2\x85"
                              "d\x0B"
                              "e\x0C"
                              "f"),
              (Lines{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(Text::scanLines(" \n\t\r\n"), Lines{});
    // Bytes that are no UTF-8 are characters of a line, so an unchecked text is still read to its end.
    EXPECT_EQ(Text::scanLines("a\xFF\nb"), (Lines{"a\xFF", "b"}));
}

TEST(Text, PrefixContainmentAndTrimming) {
    EXPECT_TRUE(Text::beginsWith("link:app_control@url=x", "link:app_control"));
    // An empty prefix matches, while contains refuses an empty pattern.
    EXPECT_TRUE(Text::beginsWith("any", ""));
    EXPECT_FALSE(Text::beginsWith("lin", "link"));
    EXPECT_TRUE(Text::contains("/story/battle?x", "battle"));
    EXPECT_FALSE(Text::contains("/story/battle?x", "Battle"));
    EXPECT_FALSE(Text::contains("/story/battle?x", ""));  // the empty pattern never matches
    EXPECT_FALSE(Text::contains("", ""));
    EXPECT_EQ(Text::trimmed(" \t tap  x \t"), "tap  x");
    EXPECT_EQ(Text::trimmed(" \t "), "");
    // The second argument is a set of characters to strip from both ends, in any order, not a
    // string to match.
    EXPECT_EQ(Text::trimmed("\n a;\r", " \n\r;"), "a");
}

// Removal in one pass gives what removing the first occurrence again and again from where the last one
// stood gave.
TEST(Text, RemovesEveryOccurrenceLeftToRight) {
    EXPECT_EQ(Text::removingAll("link:app_control@url=xlink:app_control", "link:app_control"), "@url=x");
    EXPECT_EQ(Text::removingAll("url=url=a", "url="), "a");
    EXPECT_EQ(Text::removingAll("urlurl==", "url="), "url=");  // formed by the removal: it stays
    EXPECT_EQ(Text::removingAll("aaa", "aa"), "a");
    EXPECT_EQ(Text::removingAll("abc", ""), "abc");
    EXPECT_EQ(Text::removingAll("", "x"), "");

    const auto removedOneByOne = [](std::string text, const std::string& piece) {
        // The search resumes where the piece was erased, so a match that begins before that point
        // is not seen: "urlurl==" loses the "url=" at 3 and keeps "url=". The piece must not be
        // empty, or the loop would never end.
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
            text.erase(at, piece.size());
        return text;
    };
    const char* const pieces[] = {"ab", "a", "b", "ba", "=", "ab="};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    unsigned seed = 7;
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0; i < 24; ++i) {
            // Unsigned arithmetic wraps without undefined behaviour. The index comes from the
            // upper bits, as the low bits of such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        for (const std::string piece : {"ab", "aba", "ab="}) {
            SCOPED_TRACE(text + " / " + piece);
            EXPECT_EQ(Text::removingAll(text, piece), removedOneByOne(text, piece));
        }
    }
}

TEST(Text, LeadingNumbersSaturateAndNeverThrow) {
    const struct {
        const char* text;
        std::int32_t integer;
        float decimal;
    } cases[] = {
        {"42", 42, 42},
        {" \t\n+7x", 7, 7},
        {"-12.5e1", -12, -125},
        {"1.0f", 1, 1},
        {"0.000000", 0, 0},
        {".5", 0, 0.5f},
        {"5.", 5, 5},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"0x10", 0, 0},
        {"", 0, 0},
        {".", 0, 0},
        {"- 5", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"abc", 0, 0},
        {"1e-999", 1, 0},
        {"99999999999", INT32_MAX, 99999999999.0f},
        {"-99999999999", INT32_MIN, -99999999999.0f},
        {"2147483648", INT32_MAX, 2147483648.0f},
        {"-2147483648", INT32_MIN, -2147483648.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The two parsers stop at different places: for "-12.5e1" the integer ends at the point
        // and gives -12, while the decimal takes the exponent too and gives -125.
        EXPECT_EQ(Text::leadingInteger(c.text), c.integer);
        EXPECT_EQ(Text::leadingDecimal(c.text), c.decimal);
    }
    EXPECT_EQ(Text::leadingDecimal("1e999"), HUGE_VALF);
    // -4e38 would fit a double but exceeds the range of float, so it must become infinite.
    EXPECT_EQ(Text::leadingDecimal("-4e38"), -HUGE_VALF);
    EXPECT_EQ(Text::leadingInteger(std::string(100000, '9')), INT32_MAX);
    EXPECT_EQ(Text::leadingDecimal(std::string(100000, '9')), HUGE_VALF);
}

TEST(Text, PercentDecodingGivesUtf8OrNothing) {
    const struct {
        const char* text;
        // No value means failure, which stays distinct from an empty result. "%C0%AF" is
        // well-formed escaping but fails because the decoded bytes are not valid UTF-8.
        std::optional<std::string> decoded;
    } cases[] = {
        {"http://site/a%20b?c=%E3%81%82", "http://site/a b?c=\xE3\x81\x82"},
        {"%2Fx%2f", "/x/"},
        {"%00", "\0"s},
        {"plain+text", "plain+text"},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},
        {"%C0%AF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::removingPercentEncoding(c.text), c.decoded);
    }
}
