/*
 * Follows the title screen's download pass through its requests, alerts and progress, and through
 * what is left after a failure. start() opens the version request, answerVersions() replies to it,
 * and serveFiles() replies to the file requests that result. Time is the fake platform's and moves
 * only when a test advances it, so delays are checked without waiting.
 */
#include <string>
#include <vector>

#include "net/WebAccessUtil.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "unit/title/DownloadTestFixture.h"

using namespace download_test;

namespace {

class DownloadFlowTest : public DownloadTestFixture {
  protected:
    // The app id 17 appears here and in the body of the version request, so the two have to change
    // together.
    static std::string userAgent() {
        return WebAccessUtil::getDefaultUserAgentString() + WebAccessUtil::getCustomUserAgentString("17");
    }
    bool loadingAlertShown() {
        for (const auto& alert : shownAlerts())
            if (alert.message == AppDelegate::kDataLoadingMessage)
                return true;
        return false;
    }
    // The network-error alert is the only alert, with its texts and one button.
    void expectNetworkAlertOnly() {
        // An ASSERT leaves only this helper and not the test that called it, so the caller's later
        // checks still run after a failure here.
        const auto shown = shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "通信エラー");
        EXPECT_EQ(shown[0].message, "通信エラーが発生しました。\n電波の良い場所で再度お試しください。");
        EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"閉じる"});
    }
    // The title screen waits for the alert's button, then follows 0.5 s after it.
    void expectTitleOnlyAfterTheButton() {
        // Ten seconds is far beyond the delay before the title screen, so a title that did not
        // wait for the button would be showing by now.
        fakes.advance(10);
        EXPECT_FALSE(titleShown());
        ASSERT_TRUE(alerts().tapFrontButton(0));
        expectTitleAfter(0.5);
    }
};

}  // namespace

TEST_F(DownloadFlowTest, RequestsCarryTheUserAgentAndTheAppId) {
    start();
    const auto version = openRequest(kVersionUrl);
    ASSERT_TRUE(version);
    const auto& sent = loader().request(*version);
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_EQ(sent.bodyText(), "app_id=17");
    EXPECT_EQ(sent.header("User-Agent"), userAgent());
    EXPECT_EQ(sent.request.headers.size(), 1u);
    EXPECT_EQ(MaterialDLViewController::passState().downloadRequestKind, "12");

    answerVersions(toJson(everyVersion("1")));
    // kFilesUrl is only the beginning of the requested address, which ends in the file's name; the
    // lookup finds the request all the same.
    const auto file = openRequest(kFilesUrl);
    ASSERT_TRUE(file);
    const auto& download = loader().request(*file);
    EXPECT_EQ(download.request.url, kFilesUrl + "settings.txt");
    EXPECT_EQ(download.request.method, "POST");
    // Unlike the version request, a file request is a POST without a body.
    EXPECT_FALSE(download.request.body);
    EXPECT_EQ(download.header("User-Agent"), userAgent());
    EXPECT_EQ(MaterialDLViewController::passState().downloadRequestKind, "13");
}

TEST_F(DownloadFlowTest, TheLoadingAlertGoesWhenTheVersionAnswerArrives) {
    start(true);
    EXPECT_TRUE(loadingAlertShown());
    answerVersions(toJson(everyVersion("1")));
    EXPECT_FALSE(loadingAlertShown());
    EXPECT_TRUE(shownAlerts().empty());
}

TEST_F(DownloadFlowTest, AFailedVersionRequestShowsTheAlertInPlaceOfTheLoadingAlert) {
    start(true);
    loader().fail(*openRequest(kVersionUrl), platform::UrlError::TimedOut);
    fakes.runUntilIdle();
    // Exactly one alert may be left, which also proves that the loading alert has gone.
    expectNetworkAlertOnly();
    expectTitleOnlyAfterTheButton();
}

TEST_F(DownloadFlowTest, AnUnreadableVersionAnswerShowsTheAlert) {
    start();
    // This is valid JSON but a list where a dictionary is needed, and it ends the pass with the
    // alert. Text that is not JSON at all is treated differently: it counts as an answer without
    // versions.
    answerVersions("[1, 2]");
    expectNetworkAlertOnly();
    EXPECT_FALSE(openRequest(kFilesUrl));
    expectTitleOnlyAfterTheButton();
}

TEST_F(DownloadFlowTest, AFailureMidwayKeepsTheOldListsAndTheDownloadsSoFar) {
    putFile("settings_list.txt", "old=1\n");
    storeVersions(everyVersion("1"));
    start();
    answerVersions(toJson(everyVersion("2")));
    // No body stands for a failed download. Requests go out one at a time, so the four files after
    // the failed one are not asked for.
    EXPECT_EQ(serveFiles({{"battle_music_play_url.txt", std::nullopt}}),
              (std::vector<std::string>{"settings.txt", "battle_music_play_url.txt"}));
    expectNetworkAlertOnly();
    EXPECT_EQ(fileText("settings_list.txt"), "old=1\n");
    EXPECT_EQ(fileText("settings.txt"), validList("settings.txt"));
    EXPECT_EQ(defaults().stringForKey("download_file_version"), "1");
    // Only settings.txt has left the queue of six; the file that failed is still in it.
    EXPECT_EQ(screen().downloadQueue().size(), 5u);
    expectTitleOnlyAfterTheButton();
}

TEST_F(DownloadFlowTest, AReleasedScreenIsNeverCalledBack) {
    start();
    answerVersions(toJson(everyVersion("1")));
    serveFiles();
    // The title screen is due in 1 s; the screen and its pending work go first.
    delegate.reset();
    fakes.runUntilIdle();
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    // Goes past the moment the title screen was due. There is nothing to compare: a callback into
    // the destroyed screen would show as a crash.
    fakes.advance(5);
}

TEST_F(DownloadFlowTest, ProgressCountsTheFilesOfThePass) {
    storeVersions(everyVersion("1"));
    start();
    answerVersions(toJson(with(everyVersion("1"), {{"download_file_version", "2"},
                                                   {"setting_file_version", "2"},
                                                   {"footerbar_conf_file_version", "2"}})));
    // Three versions differ, but the overall one has no file of its own, so two files are counted
    // and the first to arrive moves the bar to 1 / 2 = 0.5.
    EXPECT_EQ(screen().maxsize(), 2u);
    EXPECT_EQ(screen().downloadFileList(),
              (std::vector<std::string>{"settings.txt", "footer_pattern_url.txt"}));
    loader().respond(*openRequest(kFilesUrl), 200, validList("settings.txt"));
    fakes.runUntilIdle();
    EXPECT_EQ(screen().downloadFileCount(), 1u);
    EXPECT_FLOAT_EQ(screen().dlProgressView()->progress(), 0.5);
    EXPECT_TRUE(screen().dlProgressView()->lastChangeAnimated());
    EXPECT_EQ(screen().dlLabel()->alpha(), 1.0);
}
