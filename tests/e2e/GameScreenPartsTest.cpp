// The footer, the notice popups, the slide menu and the reminders of the game screen, driven through the
// driver against the operator server as a player's taps drive them.

#include <algorithm>

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

class GameScreenPartsTest : public GameScreenFixture {
  protected:
    // The view of the game screen's tree at the outlet (null when it is not shown).
    json gameView(const std::string& outlet) {
        return Answers::view(driver().command("tree"), "TavrineViewController", outlet);
    }
    json tap(const std::string& path) {
        const json answer = driver().command("tap " + path);
        EXPECT_TRUE(answer.value("ok", false)) << path << ": " << answer.dump();
        return answer;
    }
    // The bodies of the popup pages asked for, in order.
    std::vector<std::string> popupBodies() {
        std::vector<std::string> bodies;
        for (const auto& request : requestsTo("/ios_app/pop_up_display"))
            bodies.push_back(request.value("body", ""));
        return bodies;
    }
    // Back from the background, as the player returns to the app: the popup request goes out.
    void returnToTheApp() {
        ASSERT_TRUE(driver().command("background").value("ok", false));
        ASSERT_TRUE(driver().command("active").value("ok", false));
    }
};

// Returning to the app after the first game page asks for popups; the three notices show one after
// another, the first one's link opens the second layer, and the end of the sequence is recorded.
TEST_F(GameScreenPartsTest, APopupSequenceShowsAfterTheFirstGamePage) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_NO_FATAL_FAILURE(returnToTheApp());
    EXPECT_EQ(popupBodies(), std::vector<std::string>{"pop_up_id=101"});
    EXPECT_FALSE(gameView("popupBaseView").is_null());

    const std::string layerLink = "PopupViewController/popupWebView";
    const json links = driver().command("links " + layerLink);
    std::string notice;
    for (const auto& link : links.value("links", json::array()))
        if (link.value("url", "").find("@new_webview_url=") != std::string::npos)
            notice = link.value("url", "");
    ASSERT_FALSE(notice.empty()) << links.dump();
    ASSERT_TRUE(driver().command("navigate " + notice + " link " + layerLink).value("ok", false));
    const json layer = driver().command("web");
    const auto views = layer.value("webViews", json::array());
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [&](const json& view) {
        return view.value("url", "") == site() + "/page/help";
    })) << layer.dump();
    tap("PopupViewController/newPopupCloseButton");

    for (const char* next : {"pop_up_id=102", "pop_up_id=103"}) {
        tap("PopupViewController/closeButton");
        EXPECT_EQ(popupBodies().back(), next);
        EXPECT_FALSE(userDefaults().contains("udPopupOpenDate"));
    }
    tap("PopupViewController/closeButton");
    EXPECT_EQ(popupBodies().size(), 3u);
    EXPECT_TRUE(gameView("popupBaseView").is_null());
    EXPECT_EQ(userDefaults().value("udPopupOpenDate", "").size(), 19u) << userDefaults().dump();
    // Within the same popup window no popups are asked for again.
    ASSERT_NO_FATAL_FAILURE(returnToTheApp());
    EXPECT_EQ(popupBodies().size(), 3u);
}

// A popup page that cannot be loaded leaves the restart alert over a mask that keeps every touch away.
TEST_F(GameScreenPartsTest, APopupPageThatFailsStrandsThePlayerWithTheRestartAlert) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(server().setFault("ios_app/pop_up_request", R"(json:{"pop_up_id":["199"]})"));
    ASSERT_NO_FATAL_FAILURE(returnToTheApp());
    const json alerts = driver().command("alerts").value("alerts", json::array());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].value("title", ""), "通信エラー");
    EXPECT_EQ(alerts[0].value("message", ""), "タスクを終了して、もう一度アプリを起動してください。");
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_FALSE(driver().command("tap supportButton").value("ok", true)) << "the mask keeps the touch away";
}

// The footer's page buttons load their pages; the demo player's gray buttons take no touch until every
// feature is released, which the app then remembers for good.
TEST_F(GameScreenPartsTest, FooterTapsLoadTheirPages) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    navigate(site() + "/quest/top");  // type 0: mypage, closet, room, shop; the user status answers
    tap("secondButton");
    EXPECT_EQ(gameUrl().rfind(site() + "/avatar_closet/lists?date=", 0), 0u) << gameUrl();
    // The closet bar: mypage, salon, avatarGacha, collection; the last two are not released yet.
    EXPECT_TRUE(gameView("thirdButton").is_null());
    EXPECT_FALSE(gameView("thirdGrayImage").is_null());
    tap("secondButton");
    EXPECT_EQ(gameUrl().rfind(site() + "/salon/top?date=", 0), 0u) << gameUrl();
    EXPECT_FALSE(userDefaults().value("udFutterButtonStatus", false));
}

TEST_F(GameScreenPartsTest, AllReleasedFeaturesReleaseTheFooterForGood) {
    ASSERT_NO_FATAL_FAILURE(startGame({}, {"--release", "all"}));
    navigate(site() + "/avatar_closet/lists");
    EXPECT_TRUE(userDefaults().value("udFutterButtonStatus", false)) << userDefaults().dump();
    const std::size_t asked = requestsTo("/nativeapp/get_user_status").size();
    navigate(site() + "/mate/lists");
    EXPECT_FALSE(gameView("fourthButton").is_null());
    tap("fourthButton");
    EXPECT_EQ(gameUrl().rfind(site() + "/ranking/weekly_charm_list?date=", 0), 0u) << gameUrl();
    EXPECT_EQ(requestsTo("/nativeapp/get_user_status").size(), asked);
}

// The menu opens from the footer, an entry's page loads in the game web view as the menu goes, a link of
// the menu's own page is followed the same way, and the close entry only closes it.
TEST_F(GameScreenPartsTest, TheMenuOpensLeadsToItsEntriesAndCloses) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    tap("supportButton");
    EXPECT_FALSE(gameView("supportList").is_null());
    tap("TavrineMenuViewController/rulesButton");
    EXPECT_EQ(gameUrl(), platform() + "agreement/showRules?app_id=17");
    EXPECT_TRUE(gameView("supportList").is_null());

    tap("supportButton");
    const std::string page = "TavrineMenuViewController/supportWebView";
    const json links = driver().command("links " + page);
    std::string contact;
    for (const auto& link : links.value("links", json::array()))
        if (link.value("url", "").find("contact/showTopContact") != std::string::npos)
            contact = link.value("url", "");
    ASSERT_EQ(contact, platform() + "contact/showTopContact?app_id=17") << links.dump();
    ASSERT_TRUE(driver().command("navigate " + contact + " link " + page).value("ok", false));
    EXPECT_EQ(gameUrl(), contact);
    EXPECT_TRUE(gameView("supportList").is_null());

    tap("supportButton");
    const int pages = countRequests("/agreement/showRules?app_id=17");
    tap("TavrineMenuViewController/closeButton");
    EXPECT_TRUE(gameView("supportList").is_null());
    EXPECT_EQ(countRequests("/agreement/showRules?app_id=17"), pages);
    EXPECT_EQ(gameUrl(), contact);
}

// A page with the stamina interval schedules its reminder, which fires when its time has come; returning to
// the app cancels every notification and schedules the reminder again for what remains.
TEST_F(GameScreenPartsTest, AReminderFromAPageIsScheduledAndFiresOnTheClock) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    navigate(linkContaining("StaminaRecoveryTimeInterval=1800"));
    const auto scheduled =
        Answers::events(driver().command("events"), "localNotification", "action", "schedule");
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_NEAR(scheduled[0].value("fireIn", 0.0), 1800, 1);
    EXPECT_EQ(scheduled[0]["userInfo"].value("LOCAL_NOTIF_KEY", ""), "1");
    EXPECT_NE(scheduled[0].value("alertBody", "").find("アリシア"), std::string::npos) << scheduled[0].dump();

    ASSERT_TRUE(driver().command("advance 600").value("ok", false));
    ASSERT_NO_FATAL_FAILURE(returnToTheApp());
    const json events = driver().command("events");
    EXPECT_EQ(Answers::events(events, "localNotification", "action", "cancelAll").size(), 1u)
        << events.dump();
    const auto again = Answers::events(events, "localNotification", "action", "schedule");
    ASSERT_EQ(again.size(), 1u) << events.dump();
    // What remains after the 600 seconds, less what the return itself took on the driver's clock, which a
    // loaded machine makes a second or more.
    const double remaining = again[0].value("fireIn", 0.0);
    EXPECT_LE(remaining, 1200.01);
    EXPECT_GE(remaining, 1170);

    ASSERT_TRUE(driver().command("advance 1200").value("ok", false));
    const auto fired = Answers::events(driver().command("events"), "localNotification", "action", "fire");
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]["userInfo"].value("LOCAL_NOTIF_KEY", ""), "1");
}

}  // namespace
}  // namespace e2e
