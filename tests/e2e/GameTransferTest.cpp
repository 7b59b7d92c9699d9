// A data transfer from the title screen: the game screen starts on the platform's transfer pages, and
// their answer "http://tavrine/transferStartResponse" ends transfer mode or asks the player again.
//
// The headless web view sends no form bodies, so the login form's fields go in the query of its address,
// which the demo server reads alike.

#include <algorithm>

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr const char* kTransferAnswer = "http://tavrine/transferStartResponse?";

class GameTransferTest : public GameScreenFixture {
  protected:
    // Logs in on the transfer start page with the id and password; the transfer answer the result page
    // links to.
    std::string logIn(const std::string& id, const std::string& password) {
        const std::string form = linkContaining("ios_app/transferLogin?");
        navigate(form + "&transfer_id=" + id + "&password=" + password, "form");
        return linkContaining(kTransferAnswer);
    }
    json frontAlert() {
        const json alerts = driver().command("alerts").value("alerts", json::array());
        return alerts.empty() ? json(nullptr) : alerts.back();
    }
    std::string transferStartPage() { return platform() + "ios_app/transferStartRequest?app_id=17"; }
};

TEST_F(GameTransferTest, SuccessfulLoginEndsTransferModeAndLoadsTheStartPage) {
    ASSERT_NO_FATAL_FAILURE(startTransfer());
    EXPECT_EQ(gameUrl(), transferStartPage());
    navigate("link:app_control@regist_device_time=1");
    EXPECT_TRUE(requestsTo("/nativeapp/regist_device_time").empty()) << "dropped in transfer mode";

    const std::string answer = logIn("12345678", "demo");
    EXPECT_EQ(GameScreenFixture::queryValue(answer, "status"), "0") << answer;
    const json loaded = navigate(answer);
    EXPECT_EQ(loaded.value("url", ""), platform() + "ios_app/showApp?app_id=17");
    const json success = frontAlert();
    EXPECT_EQ(success.value("title", ""), "認証成功") << success.dump();
    EXPECT_EQ(success.value("message", ""), "データ引継に成功しました。");
    const json events = driver().command("events");
    EXPECT_EQ(Answers::events(events, "tracking", "actionCode", "qguvpsajyanpnc00").size(), 1u)
        << events.dump();
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));

    // Out of transfer mode the device-time command works, and the transfer start page is refused.
    navigate("link:app_control@regist_device_time=1");
    EXPECT_EQ(requestsTo("/nativeapp/regist_device_time").size(), 1u);
    navigate(transferStartPage());
    EXPECT_EQ(gameUrl(), platform() + "ios_app/showApp?app_id=17");
    quitDriver();

    auto lines = pageAndNativeLines();
    const auto login = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("platform /ios_app/transferLogin?", 0) == 0;
    });
    ASSERT_NE(login, lines.end());
    lines.erase(lines.begin(), login + 1);
    // The session check and the start page leave in the same turn, so either may reach the server first.
    ASSERT_GE(lines.size(), 2u);
    std::sort(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines[0], "platform /ios_app/session_check");
    EXPECT_EQ(lines[1], "platform /ios_app/showApp?app_id=17");
    EXPECT_EQ(countRequests("/ios_app/transferStartRequest?app_id=17"), 1);
    const auto check = requestsTo("/ios_app/session_check");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0].value("body", ""), "call_kind=1");
    const auto start = requestsTo("/ios_app/showApp");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_NE(start[0]["headers"].value("Cookie", "").find("CakeCookie[guest_uid]=gu12345678"),
              std::string::npos)
        << "the start page goes out with the transferred player's session";
    EXPECT_EQ(userDefaults().value("udSnsId", ""), "12345678");
}

TEST_F(GameTransferTest, FailedLoginAsksAgainYesReloadsTheStartAndNoLeaves) {
    ASSERT_NO_FATAL_FAILURE(startTransfer());
    const std::string refused = logIn("not-a-number", "demo");
    EXPECT_EQ(GameScreenFixture::queryValue(refused, "status"), "1") << refused;
    navigate(refused);
    const json again = frontAlert();
    EXPECT_EQ(again.value("title", ""), "認証エラー") << again.dump();
    EXPECT_EQ(again.value("buttons", json::array()), json::array({"YES", "NO"}));
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_EQ(gameUrl(), transferStartPage());
    EXPECT_EQ(countRequests("/ios_app/transferStartRequest?app_id=17"), 2);

    navigate(logIn("", "demo"));
    ASSERT_EQ(frontAlert().value("title", ""), "認証エラー");
    ASSERT_TRUE(driver().command("alert-tap 1").value("ok", false));
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    quitDriver();
    EXPECT_EQ(countRequests("/ios_app/session_check"), 0);
    EXPECT_EQ(userDefaults().value("udSnsId", "x"), "") << "a failed answer still names the (empty) player";
}

}  // namespace
}  // namespace e2e
