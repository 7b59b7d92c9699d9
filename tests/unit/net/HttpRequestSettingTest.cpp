/*
 * Checks the address and body text built for the numbered request kinds. The settings object is
 * shared and keeps the app id and addresses of its first call, so a test passing other values
 * relies on the fixture starting without one. The device id comes from the fake store and the ad
 * id from the defaults.
 */
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "net/DeviceIdUtil.h"
#include "net/HttpRequestSetting.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakeDeviceIdStore;
using platform::fake::FakePlatformTest;

namespace {

constexpr const char* kPf = "http://pf.example/";

class HttpRequestSettingTest : public FakePlatformTest {
  protected:
    HttpRequestSetting& settings() {
        return HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl("17", kPf, "http://site");
    }
};

}  // namespace

TEST_F(HttpRequestSettingTest, BuildsTheRequestOfEachKind) {
    const std::string id = FakeDeviceIdStore::kDefaultIdentifier;
    struct Case {
        int kind;
        StringDictionary expected;
    };
    // Kind 7 keeps "ad_id=" even with no stored ad id, while 8 and 9 leave the field out. Kind 16
    // has no REQUEST_DATA key at all, which makes the client send no body. An unknown kind gives
    // an empty dictionary instead of an error.
    const Case cases[] = {
        {7,
         {{"REQUEST_URL", std::string(kPf) + "ios_app/gameStartRequest"},
          {"REQUEST_DATA", "app_id=17&phone_identifier_key=" + id + "&ad_id="}}},
        {8,
         {{"REQUEST_URL", std::string(kPf) + "ios_app/recovery_confirm_request"},
          {"REQUEST_DATA", "app_id=17&phone_identifier_key=" + id}}},
        {9,
         {{"REQUEST_URL", std::string(kPf) + "ios_app/recovery_request"},
          {"REQUEST_DATA", "app_id=17&phone_identifier_key=" + id}}},
        {16, {{"REQUEST_URL", std::string(kPf) + "ios_app/maintenance_check"}}},
        {0, {}},
        {10, {}},
        {-1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings().setRequest(c.kind), c.expected) << "kind " << c.kind;
}

TEST_F(HttpRequestSettingTest, SendsTheStoredAdIdAndEveryValueUnescaped) {
    defaults().setString("udAdId", "ad&x=1");
    fakes.deviceIdStore().setIdentifier("id=with&signs");
    // The settings() helper cannot be used here, because it would fix the app id as "17" before
    // this one is passed.
    auto& shared = HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl("1&7=", kPf, "http://site");
    EXPECT_EQ(shared.setRequest(7).at("REQUEST_DATA"),
              "app_id=1&7=&phone_identifier_key=id=with&signs&ad_id=ad&x=1");
    // The first flag covers both the app id and the device id, the second the ad id. With only the
    // second on, the text starts at "ad_id=" without a leading "&".
    EXPECT_EQ(shared.requestSettingWithUrlWithAppIdAndUDIDWithAdId("p", false, true),
              (StringDictionary{{"REQUEST_URL", std::string(kPf) + "p"}, {"REQUEST_DATA", "ad_id=ad&x=1"}}));
}

TEST_F(HttpRequestSettingTest, TheFirstValuesWin) {
    auto& first = settings();
    // These arguments are dropped altogether, not merged into the object that exists.
    auto& second = HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl("99", "http://other/", "http://other");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.appId(), "17");
    EXPECT_EQ(second.tvxPfUrl(), kPf);
    EXPECT_EQ(second.siteUrl(), "http://site");
}

TEST_F(HttpRequestSettingTest, AFailingDeviceIdStoreGivesAnEmptyIdentifier) {
    EXPECT_EQ(DeviceIdUtil::getDeviceId(), FakeDeviceIdStore::kDefaultIdentifier);
    EXPECT_EQ(fakes.deviceIdStore().lastDomain(), BuildSettings::kDeviceIdDomain);
    EXPECT_EQ(fakes.deviceIdStore().lastKey(), BuildSettings::kDeviceIdKey);
    // The identifier was readable a moment ago, so the empty result below also shows that the
    // earlier one is not remembered.
    fakes.deviceIdStore().setFailing(true);
    EXPECT_EQ(DeviceIdUtil::getDeviceId(), "");
    // A failing store does not stop the request: the field stays, with an empty value.
    EXPECT_EQ(settings().setRequest(8).at("REQUEST_DATA"), "app_id=17&phone_identifier_key=");
}
