// The game screen's own requests to the game site over several page loads: the ad id, the push device
// token and the device time, each one at most per finished page and in that order. The user status is
// asked for by the footer bar, which is not built yet, so no page here sends it.

#include <algorithm>
#include <regex>

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr const char* kToken = "0123456789abcdef";
// The push token as the app writes it: groups of four bytes in hexadecimal joined by "-".
constexpr const char* kTokenText = "01234567-89abcdef";

class GameNativeRequestTest : public GameScreenFixture {
  protected:
    int sent(const std::string& path) { return static_cast<int>(requestsTo(path).size()); }
    // The native request of the path; the test fails unless exactly one went out.
    json onlyRequest(const std::string& path) {
        const auto found = requestsTo(path);
        EXPECT_EQ(found.size(), 1u) << path;
        return found.empty() ? json::object() : found.front();
    }
};

bool isCompactDate(const std::string& text) {
    return std::regex_match(text, std::regex("[0-9]{14}"));
}

// Every native request is a bodiless POST that carries the app's user agent.
void expectNativeForm(const json& request) {
    EXPECT_EQ(request.value("method", ""), "POST") << request.dump();
    EXPECT_EQ(request.value("body", "x"), "");
    const std::string agent = request.value("headers", json::object()).value("User-Agent", "");
    EXPECT_NE(agent.find("AppId/17/"), std::string::npos) << agent;
}

TEST_F(GameNativeRequestTest, AdIdTokenAndDeviceTimeGoOutOnePerPageInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(startGame({"open-url quarlo://?accd=ad123", std::string("token ") + kToken}));
    // The first page sent the ad id; the next game page sends the token, the third one and the app-control
    // page the footer's user status, and the app-control page's command sends the device time.
    navigate(site() + "/battle/top");
    navigate(site() + "/album/menu");
    navigate(site() + "/page/app_control");
    navigate(linkContaining("@regist_device_time="));
    quitDriver();

    const std::vector<std::string> expected = {"site /mypage/top?app_id=17",
                                               "site /nativeapp/regist_ad_id?",
                                               "site /battle/top",
                                               "site /nativeapp/set_device_token?",
                                               "site /album/menu",
                                               "site /nativeapp/get_user_status?",
                                               "site /page/app_control",
                                               "site /nativeapp/get_user_status?",
                                               "site /nativeapp/regist_device_time?"};
    auto lines = pageAndNativeLines();
    const auto firstPage = std::find(lines.begin(), lines.end(), expected.front());
    ASSERT_NE(firstPage, lines.end());
    lines.erase(lines.begin(), firstPage);
    ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];

    const json defaults = userDefaults();
    const std::string snsId = defaults.value("udSnsId", "");
    ASSERT_EQ(snsId.size(), 8u) << "the game start names the player";
    const json adId = onlyRequest("/nativeapp/regist_ad_id");
    expectNativeForm(adId);
    const std::string adPath = adId.value("path", "");
    EXPECT_EQ(queryValue(adPath, "accd"), "ad123");
    EXPECT_FALSE(queryValue(adPath, "terminal_key").empty());
    EXPECT_EQ(queryValue(adPath, "sns_id"), snsId);
    std::string installDate = defaults.value("udInstallDate", "");
    installDate.replace(installDate.find(' '), 1, "%20");
    EXPECT_EQ(queryValue(adPath, "install_date"), installDate);

    const json token = onlyRequest("/nativeapp/set_device_token");
    expectNativeForm(token);
    EXPECT_EQ(queryValue(token.value("path", ""), "device_token_id"), kTokenText);
    EXPECT_EQ(queryValue(token.value("path", ""), "sns_id"), snsId);
    EXPECT_TRUE(isCompactDate(queryValue(token.value("path", ""), "date")));

    const json time = onlyRequest("/nativeapp/regist_device_time");
    expectNativeForm(time);
    EXPECT_TRUE(std::regex_match(queryValue(time.value("path", ""), "device_time"),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}%20[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << time.dump();
    EXPECT_TRUE(isCompactDate(queryValue(time.value("path", ""), "date")));

    // The accepted answers are kept: neither request is due again on this phone.
    EXPECT_EQ(defaults.value("udRegistAdId", ""), "complete");
    EXPECT_EQ(defaults.value("deviceToken", ""), kTokenText);
    EXPECT_EQ(defaults.value("udForceDeviceTokenidRequest", ""), "ver1.0");
}

TEST_F(GameNativeRequestTest, WithoutAdIdTheFirstPageSendsTheForcedTokenAndALaterTokenFollows) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    EXPECT_EQ(sent("/nativeapp/regist_ad_id"), 0) << "no ad id: nothing to register";
    const auto forced = requestsTo("/nativeapp/set_device_token");
    ASSERT_EQ(forced.size(), 1u) << "the same page sends the token the phone has never sent";
    EXPECT_EQ(queryValue(forced[0].value("path", ""), "device_token_id"), "(null)");

    navigate(site() + "/battle/top");
    EXPECT_EQ(sent("/nativeapp/set_device_token"), 1) << "the forced send was accepted";
    // A token that arrives during the game goes out with the next page of the game site only.
    ASSERT_TRUE(driver().command("token aabbccdd").value("ok", false));
    EXPECT_EQ(sent("/nativeapp/set_device_token"), 1);
    navigate(platform() + "ios_app/showApp?app_id=17");
    EXPECT_EQ(sent("/nativeapp/set_device_token"), 1) << "a platform page sends no token";
    navigate(site() + "/album/menu");
    const auto tokens = requestsTo("/nativeapp/set_device_token");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(queryValue(tokens[1].value("path", ""), "device_token_id"), "aabbccdd");
    quitDriver();
    EXPECT_EQ(sent("/nativeapp/regist_ad_id"), 0);
    EXPECT_EQ(userDefaults().value("udRegistAdId", ""), "complete");
    EXPECT_EQ(userDefaults().value("deviceToken", ""), "aabbccdd");
}

TEST_F(GameNativeRequestTest, RefusedTokenIsSentFiveTimesInAll) {
    ASSERT_NO_FATAL_FAILURE(startGame({std::string("token ") + kToken},
                                      {"--fault", R"(nativeapp/set_device_token=json:{"result":"0"})"}));
    EXPECT_EQ(sent("/nativeapp/set_device_token"), 5);
    // A later page asks again, with a fresh count.
    navigate(site() + "/battle/top");
    EXPECT_EQ(sent("/nativeapp/set_device_token"), 10);
    quitDriver();
    EXPECT_FALSE(userDefaults().contains("deviceToken"));
}

}  // namespace
}  // namespace e2e
