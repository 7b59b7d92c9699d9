/*
 * Checks the two parts of the user agent that requests carry: a default part read from the web
 * engine, and a custom part filled from the device profile and the sns id stored under udSnsId.
 * The fixture's fakes stand in for the device, the engine and the defaults, so a case sets them
 * first and then compares the whole string. The last test covers the way in, where an answer's sns
 * id is checked before it may replace the stored one.
 */
#include <gtest/gtest.h>

#include "net/WebAccessUtil.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakePlatformTest;
using platform::fake::FakeWebEngine;
using namespace std::string_literals;

namespace {

// Leaves three fields open and fixes the AppId at 17, so the tests must pass "17" to
// getCustomUserAgentString to match it.
std::string agentFor(const std::string& model, const std::string& carrier, const std::string& snsId) {
    return "; HestralWebview/1.1.0; DeviceName/" + model + "; TelService/" + carrier +
           "/; OpensocialOwnerId/" + snsId + "/; AppId/17/";
}

using WebAccessUtilUserAgentTest = FakePlatformTest;

}  // namespace

TEST_F(WebAccessUtilUserAgentTest, FillsTheTemplateFromTheDeviceAndTheStoredSnsId) {
    using Json = platform::UserDefaults::Value;
    struct Case {
        // Held as Json because the stored value may be a number: Json(123) has to read as 123,
        // just as Json("123") does.
        std::optional<Json> snsId;
        std::optional<std::string> carrier;
        std::string model;
        std::string expected;
    };
    // A missing id or carrier gives "unknown", while an empty stored id stays empty. Carrier names
    // are matched with their case: KDDI becomes au, but kddi passes through as it is.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "iPhone4,1", agentFor("iPhone 4S", "unknown", "unknown")},
        {Json("123"), "KDDI", "iPhone7,2", agentFor("iPhone 6", "au", "123")},
        {Json(123), "ソフトバンクモバイル", "iPad2,1", agentFor("iPad 2G", "softbank", "123")},
        {Json(""), "ドコモ", "iPhone99,9", agentFor("Unknown iOS device", "docomo", "")},
        {Json("9"), "Carrier X", "x86_64", agentFor("Simulator", "Carrier X", "9")},
        {Json("9"), "kddi", "iPhone4,1", agentFor("iPhone 4S", "kddi", "9")},
        // CR, LF and NUL, which no request header may hold, are left out of every field.
        {Json("70\r\n01\0"s), "Car\rrier\0"s, "iPhone4,1", agentFor("iPhone 4S", "Carrier", "7001")},
    };
    for (const auto& c : cases) {
        // The defaults keep their value from one pass to the next, so a case without an id must
        // remove the earlier one.
        if (c.snsId)
            defaults().setObject("udSnsId", *c.snsId);
        else
            defaults().removeObjectForKey("udSnsId");
        fakes.deviceProfile().carrierName = c.carrier;
        fakes.deviceProfile().modelIdentifier = c.model;
        EXPECT_EQ(WebAccessUtil::getCustomUserAgentString("17"), c.expected);
    }
}

TEST_F(WebAccessUtilUserAgentTest, ReadsTheEnginesAgentOncePerRun) {
    EXPECT_EQ(WebAccessUtil::getDefaultUserAgentString(), FakeWebEngine::kEngineUserAgent);
    // Registering the full agent for the web views must not change what later requests start with.
    fakes.webEngine().registerDefaultUserAgent("registered");
    EXPECT_EQ(WebAccessUtil::getDefaultUserAgentString(), FakeWebEngine::kEngineUserAgent);
    // Both calls together cost one evaluation, so the second was answered from the kept text.
    EXPECT_EQ(fakes.webEngine().hiddenEvaluationCount(), 1u);
    EXPECT_EQ(fakes.webEngine().lastScript(), "navigator.userAgent");
}

TEST_F(WebAccessUtilUserAgentTest, JoinsBothPartsWithNothingBetween) {
    const std::string full =
        WebAccessUtil::getDefaultUserAgentString() + WebAccessUtil::getCustomUserAgentString("17");
    EXPECT_EQ(full, std::string(FakeWebEngine::kEngineUserAgent) +
                        "; HestralWebview/1.1.0; DeviceName/iPhone 4S; "
                        "TelService/unknown/; OpensocialOwnerId/unknown/; AppId/17/");
}

// An answer's sns id that the user agent could not carry leaves the stored one; a missing one removes it.
TEST_F(WebAccessUtilUserAgentTest, AnswerSnsIdsThatTheAgentCannotCarryAreNotStored) {
    const struct {
        std::optional<std::string> answer;
        std::optional<std::string> stored;
    } cases[] = {
        {"12345678", "12345678"},     {"70\r\n01", "old"}, {"70\n01", "old"}, {"7001\0"s, "old"}, {"", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answer));
        // Puts a known value back first, so a refused answer ("old" stays) differs from a stored
        // or removed one.
        defaults().setString("udSnsId", "old");
        WebAccessUtil::storeAnswerSnsId(c.answer);
        EXPECT_EQ(defaults().stringForKey("udSnsId"), c.stored);
    }
    EXPECT_TRUE(WebAccessUtil::fitsUserAgent("a b\t;c"));
    EXPECT_FALSE(WebAccessUtil::fitsUserAgent("a\0"s));
}
