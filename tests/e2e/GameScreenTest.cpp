// Pages of the game screen driven the way a player's taps drive them: navigations of the game web view.

#include "support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

class GameScreenTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        startServer();
        startDriver();
        reachTitleButtons();
        ASSERT_EQ(Answers::frontScreen(tapStart()), "TavrineViewController");
        driver().command("events");
    }
};

TEST_F(GameScreenTest, NavigationLoadsThePageInTheGameWebView) {
    const json answer = driver().command("navigate " + server().siteUrl() + "/battle/top");
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    EXPECT_TRUE(answer.value("url", "").ends_with("/battle/top")) << answer.dump();
    EXPECT_FALSE(answer.value("loading", true));
    EXPECT_EQ(countRequests("/battle/top"), 1);
    const json web = driver().command("web");
    const auto views = web.value("webViews", json::array());
    ASSERT_FALSE(views.empty());
    EXPECT_TRUE(views.front().value("game", false));
    EXPECT_TRUE(views.front().value("canGoBack", false)) << web.dump();
    EXPECT_EQ(views.front().value("status", 0), 200);
}

TEST_F(GameScreenTest, InPageCommandToOpenAnAddressReachesThePlatform) {
    ASSERT_TRUE(driver().command("navigate link:app_control@url=http://example.com/").value("ok", false));
    const auto opened = Answers::events(driver().command("events"), "openUrl");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].value("url", ""), "http://example.com/");
    EXPECT_EQ(countRequests("example.com/"), 0) << "the address leaves the app; the web view loads nothing";
}

}  // namespace
}  // namespace e2e
