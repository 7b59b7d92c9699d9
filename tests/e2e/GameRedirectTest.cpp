// Pages that the game site sends on with a redirect: the page-load decision is asked again for the
// address the redirect leads to, so its rules (start page, music, commands, transfer start page) hold
// whether a page is reached by a link or by a server's redirect.

#include "support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

class GameRedirectTest : public GameScreenFixture {
  protected:
    std::string startPage() { return platform() + "ios_app/showApp?app_id=17"; }
    std::string transferStartPage() { return platform() + "ios_app/transferStartRequest?app_id=17"; }
    bool networkAlertShown(const json& events) {
        return !Answers::events(events, "alert", "title", "通信エラー").empty();
    }
};

TEST_F(GameRedirectTest, RedirectToThePlatformTopPageLoadsTheStartPageInstead) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const json answer = navigate(site() + "/redirect/platform_top");
    EXPECT_EQ(answer.value("url", ""), startPage());
    EXPECT_EQ(countRequests("/mypage/showTop"), 0) << "the top page is replaced before it is fetched";
    EXPECT_FALSE(networkAlertShown(driver().command("events")));
}

TEST_F(GameRedirectTest, RedirectedBattlePagePlaysTheBattleTrack) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const json answer = navigate(site() + "/redirect/battle");
    EXPECT_EQ(answer.value("url", ""), site() + "/battle/top");
    EXPECT_EQ(audioActions(driver().command("events")),
              (std::vector<std::string>{"stop quarlo_base.mp3", "play quarlo_battle.mp3"}));
}

TEST_F(GameRedirectTest, RedirectToALinkCommandRunsItWithoutANetworkAlert) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const std::string before = gameUrl();
    const json answer = navigate(site() + "/redirect/app_control");
    EXPECT_EQ(answer.value("url", ""), before) << "the page stays";
    const json events = driver().command("events");
    const auto opened = Answers::events(events, "openUrl");
    ASSERT_EQ(opened.size(), 1u) << events.dump();
    EXPECT_EQ(opened[0].value("url", ""), site() + "/page/help");
    EXPECT_FALSE(networkAlertShown(events)) << events.dump();
    EXPECT_TRUE(driver().command("alerts").value("alerts", json::array()).empty());
}

// Outside transfer mode the decision refuses the transfer start page, also at the end of a redirect; in
// transfer mode it lets it through.
TEST_F(GameRedirectTest, RedirectToTheTransferStartPageIsRefusedOutsideTransferMode) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const std::string before = gameUrl();
    navigate(site() + "/redirect/transfer_start?app_id=17");
    EXPECT_EQ(gameUrl(), before);
    EXPECT_EQ(countRequests("/ios_app/transferStartRequest?app_id=17"), 0);
    EXPECT_FALSE(networkAlertShown(driver().command("events")));
}

TEST_F(GameRedirectTest, RedirectToTheTransferStartPageLoadsInTransferMode) {
    ASSERT_NO_FATAL_FAILURE(startTransfer());
    const int shown = countRequests("/ios_app/transferStartRequest?app_id=17");
    navigate(site() + "/redirect/transfer_start?app_id=17");
    EXPECT_EQ(gameUrl(), transferStartPage());
    EXPECT_EQ(countRequests("/ios_app/transferStartRequest?app_id=17"), shown + 1);
}

}  // namespace
}  // namespace e2e
