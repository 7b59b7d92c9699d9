// A second launch on the same phone: the guest cookie from the first game start leads to the session
// check, the platform's start-up notices and, from the notes, straight to the game screen.

#include <algorithm>
#include <filesystem>

#include "e2e/support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

class SecondLaunchTest : public E2eTest {
  protected:
    // A first run through the game start, which stores the session cookies and the user record.
    void playFirstRun(const std::vector<std::string>& serverArguments = {}) {
        startServer(serverArguments);
        startDriver();
        reachTitleButtons();
        ASSERT_EQ(Answers::frontScreen(tapStart()), "TavrineViewController");
        quitDriver();
        firstRunRequests_ = requests().size();
    }

    // The requests of the second run, in order.
    std::vector<std::string> secondRunRequests() const {
        const auto lines = requests();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(firstRunRequests_, lines.size())),
                lines.end()};
    }

    std::size_t firstRunRequests_ = 0;
};

// "name=value" of the cookie of that name in a Cookie header, "" without one.
std::string cookiePair(const std::string& header, const std::string& name) {
    const auto at = header.find(name + "=");
    if (at == std::string::npos || (at > 0 && header[at - 1] != ' '))
        return "";
    return header.substr(at, header.find(';', at) - at);
}

std::ptrdiff_t position(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : found - lines.begin();
}

TEST_F(SecondLaunchTest, SessionCheckAndNoticesComeBeforeTheDownloadScreen) {
    playFirstRun();
    startDriver();
    const json tree = driver().command("tree");
    EXPECT_EQ(Answers::frontScreen(tree), "AppTopViewController") << tree.dump();
    const json events = driver().command("events");
    const auto alerts = Answers::events(events, "alert", "message", "データ取得中・・・");
    ASSERT_EQ(alerts.size(), 2u) << events.dump();
    EXPECT_EQ(alerts[0].value("action", ""), "show");
    EXPECT_EQ(alerts[1].value("action", ""), "dismiss");
    quitDriver();

    const auto lines = secondRunRequests();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "platform /ios_app/session_check")
        << "only the session check goes out at launch";
    const auto popup = position(lines, "platform /ios_app/pop_up_request");
    const auto notice = position(lines, "platform /ios_app/appStartingNotify?app_id=17");
    const auto terminal = position(lines, "platform /ios_app/terminalRegistRequest");
    const auto versions = position(lines, "platform /ios_app/download_file_version_request");
    // The popup request and the version request both wait for the session check's answer; they then run
    // side by side, so the log may hold them in either order.
    EXPECT_GT(popup, 0);
    EXPECT_GT(versions, 0) << "the download screen opens after the session check's answer";
    EXPECT_GT(notice, popup);
    EXPECT_GT(terminal, notice) << "a known player registers the terminal after the app-start notice";
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("/files/") != std::string::npos; }),
        0)
        << "nothing changed, so nothing is downloaded";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "platform /ios_app/appVersionCheck?app_id=17"), 1)
        << "only the title screen checks the version after the first run";

    const auto sent = server().requests();
    const auto check = std::find_if(sent.begin(), sent.end(), [](const json& request) {
        return request.value("path", "") == "/ios_app/session_check";
    });
    ASSERT_NE(check, sent.end());
    EXPECT_EQ(check->value("body", ""), "call_kind=0");
    EXPECT_NE(check->value("headers", json::object()).value("Cookie", "").find("CakeCookie[guest_uid]="),
              std::string::npos);
    const auto registration = std::find_if(sent.begin(), sent.end(), [](const json& request) {
        return request.value("path", "") == "/ios_app/terminalRegistRequest";
    });
    ASSERT_NE(registration, sent.end());
    EXPECT_EQ(registration->value("body", "").rfind("terminal_key=", 0), 0u);
    EXPECT_NE(registration->value("body", "").find("&app_id=17"), std::string::npos);
}

TEST_F(SecondLaunchTest, NotesLeadStraightToTheGameScreenWithTheStartPage) {
    playFirstRun();
    startDriver();
    driver().command("events");
    const json touch = driver().command("tap tag:1");
    ASSERT_TRUE(touch.value("ok", false)) << touch.dump();
    const json events = driver().command("events");
    EXPECT_EQ(Answers::screenEvents(events), std::vector<std::string>{"TavrineViewController"});
    EXPECT_TRUE(Answers::events(events, "movie").empty()) << "a known player skips the movie";
    const json web = driver().command("web");
    quitDriver();

    const auto lines = secondRunRequests();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "platform /ios_app/pop_up_request"), 2)
        << "one from the launch's member check, one from the start branch";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "platform /ios_app/gameStartRequest"), 0);

    // Load option 1: the platform's start page.
    const auto views = web.value("webViews", json::array());
    if (views.empty())
        GTEST_SKIP() << "the game screen shows no web view yet";
    EXPECT_TRUE(views.front().value("url", "").ends_with("ios_app/showApp?app_id=17")) << web.dump();
}

// The platform names the player with an sns id holding CR LF. It goes into no stored value, since every
// later request carries the stored id in its user agent and the loader refuses such a header: the next
// launch on the same phone still reaches the game, and every request goes out.
TEST_F(SecondLaunchTest, AnSnsIdWithALineBreakLocksNobodyOut) {
    const std::string badId = R"("sns_id":"70\r\n01")";
    ASSERT_NO_FATAL_FAILURE(playFirstRun({"--fault", "ios_app/appStartingNotify=json:{" + badId + "}",
                                          "--fault", "ios_app/gameStartRequest=json:{" + badId + "}"}));
    EXPECT_FALSE(userDefaults().contains("udSnsId")) << userDefaults().dump();

    startDriver();
    driver().command("events");
    const json touch = driver().command("tap tag:1");
    ASSERT_TRUE(touch.value("ok", false)) << touch.dump();
    const json events = driver().command("events");
    EXPECT_EQ(Answers::screenEvents(events), std::vector<std::string>{"TavrineViewController"})
        << events.dump();
    EXPECT_TRUE(Answers::events(events, "alert", "title", "通信エラー").empty()) << events.dump();
    quitDriver();

    const auto lines = secondRunRequests();
    for (const char* path :
         {"platform /ios_app/session_check", "platform /ios_app/appStartingNotify?app_id=17",
          "platform /ios_app/download_file_version_request"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), path), lines.end()) << path;
    for (const json& request : server().requests()) {
        const std::string agent = request.value("headers", json::object()).value("User-Agent", "");
        EXPECT_NE(agent.find("; OpensocialOwnerId/unknown/;"), std::string::npos) << request.dump();
    }
}

// The cookie store lost, the user record kept (the platform still knows the session, so the launch keeps
// the record): the notes lead to the start page with the stored session as cookies of the session's
// names, and the platform sets them again, so the app's later requests carry the session once more.
TEST_F(SecondLaunchTest, StartPageCarriesTheStoredSessionAndThePlatformRestoresIt) {
    playFirstRun();
    const auto first = server().requests();
    const auto page = std::find_if(first.rbegin(), first.rend(), [](const json& request) {
        return request.value("path", "").rfind("/mypage/top", 0) == 0;
    });
    ASSERT_NE(page, first.rend());
    const std::string session = page->value("headers", json::object()).value("Cookie", "");
    ASSERT_NE(session.find("TVX_LOGIN_SESSION="), std::string::npos) << session;
    for (const char* name :
         {"Cookies.sqlite", "Cookies.sqlite-wal", "Cookies.sqlite-shm", "CookieOrder.json"})
        std::filesystem::remove(dataDir() + "/Library/Preferences/" + name);
    ASSERT_TRUE(server().setFault("ios_app/session_check", R"(json:{"status":"1"})"));

    startDriver();
    driver().command("events");
    ASSERT_TRUE(driver().command("tap tag:1").value("ok", false));
    EXPECT_EQ(Answers::screenEvents(driver().command("events")),
              std::vector<std::string>{"TavrineViewController"});
    const auto sent = server().requests();
    const auto start = std::find_if(sent.begin(), sent.end(), [](const json& request) {
        return request.value("path", "") == "/ios_app/showApp?app_id=17";
    });
    ASSERT_NE(start, sent.end()) << "the start page was not asked for";
    const std::string carried = start->value("headers", json::object()).value("Cookie", "");
    for (const char* name :
         {"TVX_LOGIN_SESSION", "CakeCookie[guest_uid]", "CakeCookie[AUTH_KEY]", "PHPSESSID"}) {
        const std::string pair = cookiePair(session, name);
        ASSERT_FALSE(pair.empty()) << name;
        EXPECT_NE(carried.find(pair), std::string::npos) << name << " in " << carried;
    }
    EXPECT_NE(carried.find("e_callback_url="), std::string::npos) << carried;

    // The restored cookies are in the store: the next page of the platform carries them.
    ASSERT_TRUE(
        driver().command("navigate " + server().platformUrl() + "contact/showTopContact").value("ok", false));
    // The page's footer may ask for the user's status after it, so the page's request is looked for.
    const auto afterwards = server().requests();
    const auto later = std::find_if(afterwards.rbegin(), afterwards.rend(), [](const json& request) {
        return request.value("path", "") == "/contact/showTopContact";
    });
    ASSERT_NE(later, afterwards.rend()) << "the platform page was not asked for";
    EXPECT_NE(later->value("headers", json::object())
                  .value("Cookie", "")
                  .find(cookiePair(session, "TVX_LOGIN_SESSION")),
              std::string::npos);
    quitDriver();
}

}  // namespace
}  // namespace e2e
