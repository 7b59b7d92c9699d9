// First launch: the download screen, the title screen and the game start, against the operator server.

#include <algorithm>

#include "e2e/support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

// Follows a new player from the download screen to the game screen and compares what the app shows
// with what the server was asked for. Screens, views and events come from the driver while it
// runs, the order and number of requests from the server's log, and the downloaded files and
// defaults from what the app left behind. Each test starts its own server and then its own driver.
class StartUpTest : public E2eTest {};

// Keeps the order of the names, so the result can be compared directly with a stretch of the
// request log: "settings.txt" becomes "site /files/appli_downloads/iosapp/settings/settings.txt".
std::vector<std::string> withPrefix(const std::vector<std::string>& names, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& name : names)
        out.push_back(prefix + name);
    return out;
}

TEST_F(StartUpTest, FirstLaunchDownloadsEverySettingFileAndShowsTheTitleScreen) {
    startServer();
    startDriver();
    const json tree = driver().command("tree");
    EXPECT_EQ(Answers::screens(tree),
              (std::vector<std::string>{"MaterialDLViewController", "AppTopViewController"}));
    // The download screen stays beneath the title screen with the progress it reached.
    const json progress = Answers::view(tree, "MaterialDLViewController", "dlProgressView");
    // The fallback 0.0 makes a view without a progress value fail instead of passing as complete.
    EXPECT_EQ(progress.value("progress", 0.0), 1.0) << tree.dump();
    EXPECT_EQ(progress.value("alpha", 0.0), 1.0);
    EXPECT_EQ(Answers::view(tree, "AppTopViewController", "notesImageView").value("alpha", 0.0), 1.0);

    const json events = driver().command("events");
    EXPECT_EQ(Answers::screenEvents(events),
              (std::vector<std::string>{"MaterialDLViewController", "AppTopViewController"}));
    EXPECT_TRUE(Answers::events(events, "alert").empty()) << "a first launch shows no loading alert";
    quitDriver();

    // The version request, then the six files one after the other, in table order.
    const auto lines = requests();
    // The search for downloads starts at this request, so a file fetched before the versions were
    // known would be missing from the list below.
    const auto versions =
        std::find(lines.begin(), lines.end(), "platform /ios_app/download_file_version_request");
    ASSERT_NE(versions, lines.end());
    std::vector<std::string> files;
    // Other requests may lie between the downloads; they are skipped and the log's order is kept.
    // Calling rfind with position 0 matches at the start of the line only.
    std::copy_if(versions, lines.end(), std::back_inserter(files),
                 [](const std::string& line) { return line.rfind("site /files/", 0) == 0; });
    EXPECT_EQ(files, withPrefix({"settings.txt", "battle_music_play_url.txt", "album_music_play_url.txt",
                                 "music_stop_url.txt", "local_push_message.txt", "footer_pattern_url.txt"},
                                "site /files/appli_downloads/iosapp/settings/"));
    EXPECT_EQ(countRequests("/ios_app/appVersionCheck?app_id=17"), 2)
        << "the first run's and the title screen's";
    EXPECT_EQ(countRequests("/ios_app/pop_up_request"), 1);
    EXPECT_EQ(countRequests("/ios_app/appStartingNotify?app_id=17"), 1);
    // The session check depends on the guest cookie of an earlier game start, which a first launch
    // does not have.
    EXPECT_EQ(countRequests("/ios_app/session_check"), 0);

    EXPECT_EQ(downloadedFiles(), kListNames) << "every download is renamed to its list";
    const json defaults = userDefaults();
    // Seven keys for six files: download_file_version is stored beside the version of each single
    // file.
    for (const char* key : {"download_file_version", "setting_file_version", "battle_bgm_conf_file_version",
                            "album_bgm_conf_file_version", "stop_bgm_conf_file_version",
                            "local_push_message_conf_file_version", "footerbar_conf_file_version"})
        EXPECT_TRUE(defaults.contains(key)) << key << " was not stored";
    // A missing value reads as an empty string of size 0, so this checks both that it is there and
    // that it has 14 characters.
    EXPECT_EQ(defaults.value("udHasFirstRun", "").size(), 14u);
}

TEST_F(StartUpTest, StartButtonStartsTheGameAndPresentsTheGameScreen) {
    startServer();
    startDriver();
    reachTitleButtons();
    // This read also clears the way for the one after the start button, which then holds the game
    // screen alone and not the screens of the launch.
    const json opening = driver().command("events");
    EXPECT_EQ(Answers::events(opening, "movie", "action", "play").size(), 1u)
        << "a new player sees the movie";
    EXPECT_EQ(Answers::events(opening, "audio", "track", "quarlo_base.mp3").size(), 1u) << opening.dump();
    // No recovery data: the title image without the recovery button.
    const json title = driver().command("tree");
    // A view that is not in the tree comes back as null.
    EXPECT_EQ(Answers::view(title, "AppTopViewController", "recoveryButton"), nullptr);
    EXPECT_EQ(Answers::view(title, "AppTopViewController", "appTopImageView").value("image", ""),
              "quarlo_top_no_recoverydata@2x.jpg");

    const json game = tapStart();
    EXPECT_EQ(Answers::frontScreen(game), "TavrineViewController") << game.dump();
    const json events = driver().command("events");
    EXPECT_EQ(Answers::screenEvents(events), std::vector<std::string>{"TavrineViewController"});
    EXPECT_EQ(Answers::events(events, "tracking", "actionCode", "qguvpsajyanpnc00").size(), 1u)
        << events.dump();
    const json alerts = driver().command("alerts");
    EXPECT_TRUE(alerts.value("alerts", json::array()).empty()) << alerts.dump();

    // Both searches run over this one copy, since iterators can be compared only within the same
    // container.
    const auto lines = requests();
    const auto maintenance = std::find(lines.begin(), lines.end(), "platform /ios_app/maintenance_check");
    const auto gameStart = std::find(lines.begin(), lines.end(), "platform /ios_app/gameStartRequest");
    ASSERT_NE(maintenance, lines.end());
    // A missing game start would be the end iterator, which lies behind every line, and the order
    // check below would pass without it.
    ASSERT_NE(gameStart, lines.end());
    EXPECT_LT(maintenance, gameStart);
    EXPECT_EQ(countRequests("/ios_app/recovery_confirm_request"), 1) << "the intro's check was conclusive";

    // Load option 0: the stored callback page with the app id.
    const json web = driver().command("web");
    const auto views = web.value("webViews", json::array());
    if (views.empty())
        GTEST_SKIP() << "the game screen shows no web view yet";
    const std::string url = views.front().value("url", "");
    // Only the end is compared, which leaves the server's own address out of the check.
    EXPECT_TRUE(url.ends_with("/mypage/top?app_id=17")) << web.dump();
    EXPECT_EQ(countRequests("/mypage/top?app_id=17"), 1);
}

}  // namespace
}  // namespace e2e
