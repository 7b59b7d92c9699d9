// The game screen's pages driven the way a player's taps drive them: the first page after the game
// start, links of the pages followed in the game web view, and the in-page commands of the app-control
// page.

#include <algorithm>
#include <functional>

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

class GameScreenTest : public GameScreenFixture {};

TEST_F(GameScreenTest, FirstPageIsTheStoredCallbackPageWithTheAppIdAndTheSession) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const json web = driver().command("web");
    const auto views = web.value("webViews", json::array());
    ASSERT_EQ(views.size(), 1u) << web.dump();
    EXPECT_TRUE(views[0].value("game", false));
    EXPECT_EQ(views[0].value("url", ""), site() + "/mypage/top?app_id=17");
    EXPECT_EQ(views[0].value("status", 0), 200);
    EXPECT_FALSE(views[0].value("canGoBack", true));

    const auto lines = pageAndNativeLines();
    const auto gameStart = std::find(lines.begin(), lines.end(), "platform /ios_app/gameStartRequest");
    ASSERT_NE(gameStart, lines.end());
    ASSERT_NE(gameStart + 1, lines.end());
    EXPECT_EQ(*(gameStart + 1), "site /mypage/top?app_id=17") << "the first page follows the game start";
    // The page goes out with the session the game start set and with the app's own user agent.
    const auto page = requestsTo("/mypage/top");
    ASSERT_EQ(page.size(), 1u);
    const json headers = page[0].value("headers", json::object());
    EXPECT_NE(headers.value("Cookie", "").find("TVX_LOGIN_SESSION="), std::string::npos) << headers.dump();
    EXPECT_NE(headers.value("User-Agent", "").find("AppId/17/"), std::string::npos) << headers.dump();
}

TEST_F(GameScreenTest, LinksOfThePageLoadInTheGameWebView) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const std::string battle = linkContaining("/battle/top?");
    ASSERT_EQ(battle.rfind(site() + "/battle/top?date=", 0), 0u) << battle;
    const json answer = navigate(battle);
    EXPECT_EQ(answer.value("url", ""), battle);
    EXPECT_FALSE(answer.value("loading", true));
    EXPECT_EQ(countRequests(battle.substr(site().size())), 1);
    const json web = driver().command("web");
    const auto views = web.value("webViews", json::array());
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].value("canGoBack", false)) << web.dump();
    EXPECT_EQ(views[0].value("status", 0), 200);
}

// One in-page command of the app-control page: the link to follow and what the driver must report.
struct LinkCommand {
    const char* key;
    std::function<void(const json& events)> check;
};

void expectOpened(const json& events, const std::string& url) {
    const auto opened = Answers::events(events, "openUrl");
    ASSERT_EQ(opened.size(), 1u) << events.dump();
    EXPECT_EQ(opened[0].value("url", ""), url);
}

TEST_F(GameScreenTest, CommandsOfTheAppControlPageActWithoutLeavingThePage) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const std::string controlPage = linkContaining("/page/app_control?");
    navigate(controlPage);
    driver().command("events");
    const std::vector<LinkCommand> commands = {
        {"url", [this](const json& events) { expectOpened(events, site() + "/page/help"); }},
        // The demo's other application is not installed: its page in the application store opens.
        {"app_start",
         [](const json& events) {
             const auto opened = Answers::events(events, "openUrl");
             ASSERT_EQ(opened.size(), 1u) << events.dump();
             EXPECT_TRUE(opened[0].value("url", "").ends_with("/app/id741852036")) << events.dump();
         }},
        {"save_image",
         [this](const json& events) {
             const auto saved = Answers::events(events, "saveImage");
             ASSERT_EQ(saved.size(), 1u) << events.dump();
             EXPECT_TRUE(saved[0].value("saved", false));
             EXPECT_EQ(countRequests("/img/sample.png"), 1);
             EXPECT_EQ(Answers::events(events, "alert", "message", "画像の保存が完了しました。").size(), 1u);
             EXPECT_TRUE(driver().command("alert-tap 0").value("ok", false));
         }},
        // The movie stops the music and starts it again when it ends.
        {"play_movie",
         [](const json& events) {
             EXPECT_EQ(Answers::events(events, "movie", "action", "play").size(), 1u) << events.dump();
             EXPECT_EQ(Answers::events(events, "movie", "action", "finish").size(), 1u);
             EXPECT_EQ(audioActions(events),
                       (std::vector<std::string>{"stop quarlo_base.mp3", "play quarlo_base.mp3"}));
         }},
        // A popup's command in the game web view is let through; its load ends quietly.
        {"new_webview_url",
         [](const json& events) {
             EXPECT_TRUE(Answers::events(events, "openUrl").empty()) << events.dump();
             EXPECT_TRUE(Answers::events(events, "alert").empty()) << events.dump();
         }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.key);
        const std::string link = linkContaining(std::string("link:app_control@") + command.key + "=");
        const std::size_t before = requests().size();
        const json answer = navigate(link);
        EXPECT_EQ(answer.value("url", ""), controlPage) << "the page stays";
        command.check(driver().command("events"));
        const auto lines = requests();
        EXPECT_TRUE(
            std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                         [](const std::string& line) { return line.find("/page/") != std::string::npos; }))
            << "no command loads a page in the game web view";
    }
    EXPECT_EQ(gameUrl(), controlPage);
}

// What the image decoding reads is saved, a GIF as well as a PNG, and bytes that are no picture are not:
// the error page of a missing picture ends in the failure notice without reaching the album.
TEST_F(GameScreenTest, SaveImageKeepsWhatDecodes) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const struct {
        const char* path;
        bool saved;
    } cases[] = {{"/img/sample.gif", true}, {"/img/sample.png", true}, {"/img/missing.gif", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        navigate(std::string("link:app_control@save_image=") + site() + c.path);
        const json events = driver().command("events");
        const auto saved = Answers::events(events, "saveImage");
        ASSERT_EQ(saved.size(), c.saved ? 1u : 0u) << events.dump();
        for (const json& event : saved)
            EXPECT_TRUE(event.value("saved", false)) << events.dump();
        const char* notice = c.saved ? "画像の保存が完了しました。" : "画像の保存に失敗しました。";
        EXPECT_EQ(Answers::events(events, "alert", "message", notice).size(), 1u) << events.dump();
        EXPECT_TRUE(driver().command("alert-tap 0").value("ok", false));
        driver().command("events");
        EXPECT_EQ(countRequests(c.path), 1);
    }
}

}  // namespace
}  // namespace e2e
