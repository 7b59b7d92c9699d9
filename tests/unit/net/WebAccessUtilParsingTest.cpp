/*
 * Checks how server answers and addresses become flat dictionaries of strings. parseReceiveData
 * has three outcomes that a caller must tell apart: the members of an object, an empty dictionary
 * for text that is not JSON or has no members, and no value for other JSON or for bytes that are
 * not UTF-8. The JSON library serves as the reference for decoding strings.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/WebAccessUtil.h"

TEST(WebAccessUtilParseReceiveData, ReadsTheMembersOfAnObjectAsTexts) {
    struct Case {
        std::string body;
        StringDictionary expected;
    };
    // Integers keep all their digits even beyond 64 bits, while other numbers take a short form:
    // 1.0 becomes "1" and 2.5e-7 becomes "2.5e-07". A null member reads "<null>", but inside a
    // list or object it stays JSON. The last body has an explicit length of 10, so that the NUL
    // after the nine characters of JSON is part of it.
    const Case cases[] = {
        {R"({"status":0,"sns_id":"abc"})", {{"status", "0"}, {"sns_id", "abc"}}},
        {R"({"a":1.0,"b":0.5,"c":-3,"d":1e20,"e":2.5e-7})",
         {{"a", "1"}, {"b", "0.5"}, {"c", "-3"}, {"d", "1e+20"}, {"e", "2.5e-07"}}},
        {R"({"big":123456789012345678901234567890,"neg":-98765432109876543210987,"u":18446744073709551615})",
         {{"big", "123456789012345678901234567890"},
          {"neg", "-98765432109876543210987"},
          {"u", "18446744073709551615"}}},
        {R"({"t":true,"f":false,"n":null})", {{"t", "1"}, {"f", "0"}, {"n", "<null>"}}},
        {R"({"list":[1, "x", {"k":null}],"obj":{"a":{"b":[]}}})",
         {{"list", R"([1,"x",{"k":null}])"}, {"obj", R"({"a":{"b":[]}})"}}},
        {R"({"s":"日本語\u0041\n"})", {{"s", "日本語A\n"}}},
        {R"({"a":1,"a":2})", {{"a", "2"}}},
        {"{}", {}},
        {"[]", {}},
        {"", {}},
        {"<html><body>500 Internal Server Error</body></html>", {}},
        {R"({"status":"1")", {}},  // cut short: not JSON
        {R"({"status":"1"} trailing)", {}},
        {std::string("{\"a\":\"x\"}\0", 10), {}},
    };
    for (const auto& c : cases) {
        const auto parsed = WebAccessUtil::parseReceiveData(c.body);
        ASSERT_TRUE(parsed.has_value()) << c.body;
        EXPECT_EQ(*parsed, c.expected) << c.body;
    }
}

TEST(WebAccessUtilParseReceiveData, FailsOnAnswersThatCannotBeRead) {
    // The first seven are valid JSON but neither an object nor an empty list. The last two are not
    // UTF-8: the byte ff never occurs in it, and c3 needs a continuation byte, which 28 is not.
    const std::string bodies[] = {
        "[1]",  "[{\"status\":\"0\"}]", "[[]]",     "\"text\"", "0", "null",
        "true", "{\"s\":\"\xff\"}",     "\xc3\x28",
    };
    for (const auto& body : bodies)
        EXPECT_FALSE(WebAccessUtil::parseReceiveData(body).has_value()) << body;
}

TEST(WebAccessUtilParseReceiveData, GivesNoMembersForAnswersNestedTooDeeply) {
    // The brackets balance, so depth is the sole reason to refuse this text. A reader that
    // recursed for each of the 100000 levels could run out of stack.
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // An optional without a value would not equal an empty dictionary, so this also proves that
    // the call did not fail.
    EXPECT_EQ(WebAccessUtil::parseReceiveData(deep), StringDictionary{});
}

// The string values of top-level members are decoded apart from the JSON reader, so that a long one is
// held once; they must come out as the reader gives them, and a value the reader refuses must fail the
// whole answer as the reader would.
TEST(WebAccessUtilParseReceiveData, TopLevelStringsReadAsTheJsonReaderReadsThem) {
    // These cover the short escapes, a surrogate pair that forms one character, an escaped NUL
    // inside a string, a byte order mark, escapes in a key, and a repeated key, where the last
    // value wins.
    const std::string bodies[] = {
        R"({"s":"plain","t":"\"\\\/\b\f\n\r\t"})",
        R"({"s":"\u0041\u00e9\u3042\ud83d\ude00","k\"ey":"\\","x":"a\"b"})",
        R"({"s":"\u0000end","n":{"s":"nested \"q\""},"l":["in","list"],"e":""})",
        R"(  {"a" : "1" , "b":"2", "a":"3"}  )",
        "\xEF\xBB\xBF{\"bom\":\"x\"}",
        R"({"call_back":"http:\/\/site\/mypage\/top?x=1&y=2","status":"0"})",
        "{\"long\":\"" + std::string(100000, 'x') + "\\n\",\"after\":\"y\"}",
    };
    for (const auto& body : bodies) {
        const auto parsed = WebAccessUtil::parseReceiveData(body);
        ASSERT_TRUE(parsed) << body;
        const auto reference = nlohmann::ordered_json::parse(body);
        for (const auto& [key, value] : reference.items()) {
            // Other members are skipped because parseReceiveData gives them as text, which the
            // reference value is not.
            if (value.is_string()) {
                EXPECT_EQ(parsed->at(key), value.get<std::string>()) << body;
            }
        }
    }
    // Among them are an unknown escape, too few hex digits, surrogates without their partner, a
    // raw tab, an unclosed string and text after the object.
    const std::string refused[] = {
        R"({"s":"\x"})",           R"({"s":"\u12"})",       R"({"s":"\ud800"})", R"({"s":"\udc00x"})",
        R"({"s":"\ud800\u0041"})", "{\"s\":\"tab\there\"}", R"({"s":"open)",     R"({"s":"a"}x)",
    };
    for (const auto& body : refused) {
        // Confirms first that the reference refuses the body too; the false argument makes it
        // return a discarded value instead of throwing.
        EXPECT_TRUE(nlohmann::ordered_json::parse(body, nullptr, false).is_discarded()) << body;
        EXPECT_EQ(WebAccessUtil::parseReceiveData(body), StringDictionary{}) << body;
    }
}

TEST(WebAccessUtilParseUrl, ReadsTheQueryAfterTheLastQuestionMark) {
    struct Case {
        std::string url;
        StringDictionary expected;
    };
    // A pair with no "=" or with more than one gets an empty value, so "d=1=2" gives d as "". A
    // question mark with nothing behind it yields a single entry with an empty name. Values stay
    // as written: "%20" and "+" are not decoded.
    const Case cases[] = {
        {"http://h/p", {}},
        {"http://h/p?a=1&b=&c&d=1=2", {{"a", "1"}, {"b", ""}, {"c", ""}, {"d", ""}}},
        {"http://h/p?", {{"", ""}}},
        {"x?y?a=1", {{"a", "1"}}},
        {"http://h/p?q=%20a+b", {{"q", "%20a+b"}}},
        {"app://?accd=xyz", {{"accd", "xyz"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebAccessUtil::parseURL(c.url), c.expected) << c.url;
}
