// The download screen when the servers fail it: a refused connection shows the network alert and then
// the title screen; an error page in place of a setting file fails the pass quietly. Either way no
// version is stored and no list is replaced, so the next launch downloads again.

#include "e2e/support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

class DownloadFaultTest : public E2eTest {
  protected:
    static constexpr const char* kFilesPath = "files/appli_downloads/iosapp/settings/";

    // The network alert is up over the download screen; closing it leads to the title screen.
    void closeNetworkAlert() {
        const json alerts = driver().command("alerts");
        ASSERT_EQ(alerts.value("alerts", json::array()).size(), 1u) << alerts.dump();
        const json alert = alerts["alerts"][0];
        EXPECT_EQ(alert.value("title", ""), "通信エラー");
        EXPECT_EQ(alert.value("message", ""),
                  "通信エラーが発生しました。\n電波の良い場所で再度お試しください。");
        EXPECT_EQ(alert.value("buttons", json::array()), json::array({"閉じる"}));
        EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "MaterialDLViewController");
        ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
        EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    }

    bool versionsStored() const { return userDefaults().contains("download_file_version"); }
};

TEST_F(DownloadFaultTest, RefusedVersionRequestShowsTheAlertThenTheTitleScreen) {
    startServer({"--fault", "ios_app/download_file_version_request=refuse"});
    startDriver();
    closeNetworkAlert();
    quitDriver();
    EXPECT_EQ(countRequests("/files/appli_downloads/iosapp/settings/settings.txt"), 0);
    EXPECT_TRUE(downloadedFiles().empty());
    EXPECT_FALSE(versionsStored());
}

TEST_F(DownloadFaultTest, RefusedFileKeepsTheEarlierDownloadsUnderTheirDownloadNames) {
    startServer({"--fault", std::string(kFilesPath) + "music_stop_url.txt=refuse"});
    startDriver();
    closeNetworkAlert();
    quitDriver();
    EXPECT_EQ(countRequests("/local_push_message.txt"), 0) << "nothing is downloaded after the failure";
    EXPECT_EQ(downloadedFiles(), (std::vector<std::string>{"album_music_play_url.txt",
                                                           "battle_music_play_url.txt", "settings.txt"}));
    EXPECT_FALSE(versionsStored());
}

TEST_F(DownloadFaultTest, ErrorPageFailsThePassQuietlyAndTheNextLaunchDownloadsAgain) {
    startServer();
    ASSERT_TRUE(server().setFault(std::string(kFilesPath) + "music_stop_url.txt", "html"));
    startDriver();
    const json tree = driver().command("tree");
    EXPECT_EQ(Answers::frontScreen(tree), "AppTopViewController") << tree.dump();
    const json events = driver().command("events");
    EXPECT_TRUE(Answers::events(events, "alert").empty()) << events.dump();
    quitDriver();
    EXPECT_EQ(downloadedFiles(), kDownloadNames) << "all six stay under their download names";
    EXPECT_FALSE(versionsStored());

    ASSERT_TRUE(server().setFault(std::string(kFilesPath) + "music_stop_url.txt", "off"));
    startDriver();
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    quitDriver();
    EXPECT_EQ(countRequests("/settings.txt"), 2);
    EXPECT_EQ(downloadedFiles(), kListNames);
    EXPECT_TRUE(versionsStored());
}

}  // namespace
}  // namespace e2e
