#include <gtest/gtest.h>

#include "net/WebAccessUtil.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakePlatformTest;
using platform::fake::FakeWebEngine;

namespace {

std::string agentFor(const std::string& model, const std::string& carrier, const std::string& snsId) {
    return "; HestralWebview/1.1.0; DeviceName/" + model + "; TelService/" + carrier +
           "/; OpensocialOwnerId/" + snsId + "/; AppId/17/";
}

using WebAccessUtilUserAgentTest = FakePlatformTest;

}  // namespace

TEST_F(WebAccessUtilUserAgentTest, FillsTheTemplateFromTheDeviceAndTheStoredSnsId) {
    using Json = platform::UserDefaults::Value;
    struct Case {
        std::optional<Json> snsId;
        std::optional<std::string> carrier;
        std::string model;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "iPhone4,1", agentFor("iPhone 4S", "unknown", "unknown")},
        {Json("123"), "KDDI", "iPhone7,2", agentFor("iPhone 6", "au", "123")},
        {Json(123), "ソフトバンクモバイル", "iPad2,1", agentFor("iPad 2G", "softbank", "123")},
        {Json(""), "ドコモ", "iPhone99,9", agentFor("Unknown iOS device", "docomo", "")},
        {Json("9"), "Carrier X", "x86_64", agentFor("Simulator", "Carrier X", "9")},
        {Json("9"), "kddi", "iPhone4,1", agentFor("iPhone 4S", "kddi", "9")},
    };
    for (const auto& c : cases) {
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
