/*
 * Checks how parseParam turns query text into a dictionary: split at & and =, nothing unescaped,
 * the last of equal keys kept.
 */
#include <gtest/gtest.h>

#include "common/TavrineCommon.h"

TEST(TavrineCommonParseParam, SplitsItemsAndKeepsEscapes) {
    struct Case {
        std::optional<std::string> text;
        StringDictionary expected;
    };
    // An item with more than one = loses its value, so a=b=c gives a with an empty text.
    const Case cases[] = {
        {"accd=abc&requesturl=", {{"accd", "abc"}, {"requesturl", ""}}},
        {"a=b=c", {{"a", ""}}},
        {"a", {{"a", ""}}},
        {"=b", {{"", "b"}}},
        {"", {{"", ""}}},
        {"a=1&&b=2&", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"q=%20x+y&u=http://h/p", {{"q", "%20x+y"}, {"u", "http://h/p"}}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavrineCommon::parseParam(c.text), c.expected) << c.text.value_or("(none)");
}
