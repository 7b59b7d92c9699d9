/*
 * Pins the exact text that the JSON builder makes from plain, missing and raw members, then parses
 * it back to show that the escaping loses nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "purchase/PurchaseJson.h"

TEST(PurchaseJson, EscapesValuesAndKeepsWellFormedOnesByteForByte) {
    const std::string json = PurchaseJson::object({
        {"u_charge_info_id", std::string("c-20150102-0001")},
        {"sns_id", std::string("12345678")},
        {"name", std::string("日本語 \"quoted\" back\\slash\nline\x01")},
        {"missing", std::nullopt},
        {"receipt", std::string("{\"a\":\"b\"}"), true},
        {"absent_raw", std::nullopt, true},
    });
    EXPECT_EQ(json,
              "{\"u_charge_info_id\":\"c-20150102-0001\",\"sns_id\":\"12345678\","
              "\"name\":\"日本語 \\\"quoted\\\" back\\\\slash\\nline\\u0001\",\"missing\":\"(null)\","
              "\"receipt\":{\"a\":\"b\"},\"absent_raw\":\"(null)\"}");
    const auto parsed = nlohmann::json::parse(json);
    EXPECT_EQ(parsed["name"], "日本語 \"quoted\" back\\slash\nline\x01");
    EXPECT_EQ(parsed["receipt"]["a"], "b");
}
