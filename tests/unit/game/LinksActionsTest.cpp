/*
 * Drives the game screen with command links and transfer answers and checks what comes out at its
 * edges: addresses opened outside, web requests, album saves, movies, music, alerts and stored
 * settings. navigate() hands an address to the screen, the screen acts on the fake platform, and
 * the test reads back what the fakes recorded. Downloads and movies end later, so a test first
 * answers the request or finishes the movie and then runs the waiting work before it checks the
 * outcome. The connected and transfer flags of the game screen decide whether some commands are
 * carried out at all.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "net/TavrineCookieManager.h"
#include "unit/game/CommandsFixture.h"

namespace game_test {
namespace {

// The length is given so that it covers the 8 signature bytes and the 12 characters of
// "-image-bytes", without the terminator. It must change together with the text: a larger number
// would read past the literal.
const std::string kPng("\x89PNG\r\n\x1a\n-image-bytes", 20);
// Counted the same way: 4 leading bytes and 12 characters make 16.
const std::string kJpeg("\xff\xd8\xff\xe0-image-bytes", 16);
constexpr const char* kImageUrl = "http://img.example/a.png";

// The accessors reach into the fakes and not into the screen, so their records can still be read
// after the window and the game screen are gone.
class LinksActionsTest : public CommandsFixture {
  protected:
    platform::fake::FakeApplicationHost& host() { return fakes.app().applicationHost(); }
    platform::fake::FakePhotoAlbum& album() { return fakes.app().photoAlbum(); }
    platform::fake::FakeMoviePlayerFactory& movies() { return fakes.app().moviePlayerFactory(); }
};

// ---------------------------------------------------------------------------------------------------
// Opening addresses and other applications.

TEST_F(LinksActionsTest, UrlOpensTheValueOutside) {
    showStartPage();
    // The value ends at the next "@", so the "?id=1" stays in the address while "@save_image=x"
    // does not. One link runs one command: url is tested before save_image, hence no save request
    // below.
    navigate("link:app_control@url=https://help.example/page?id=1@save_image=x");
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://help.example/page?id=1"});
    EXPECT_TRUE(album().saveRequests().empty());
}

TEST_F(LinksActionsTest, AppStartOpensTheAppOrItsStorePage) {
    // The value splits at its first "&" into a scheme and a store id. "tavrine-other&12&34"
    // therefore gives the scheme "tavrine-other" and the id "12&34". Without an "&" nothing is
    // opened, even if the scheme could be.
    const struct {
        const char* value;
        bool openable;
        std::vector<std::string> opened;
    } cases[] = {
        {"tavrine-other&123456", true, {"tavrine-other://"}},
        {"tavrine-other&123456",
         false,
         {std::string("https://") + BuildSettings::kAppStoreHost + "/app/id123456"}},
        {"tavrine-other&12&34",
         false,
         {std::string("https://") + BuildSettings::kAppStoreHost + "/app/id12&34"}},
        {"tavrine-other", true, {}},
    };
    showStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.openable ? " openable" : " not openable"));
        // The host is shared by the cases of the loop, so the scheme is set or removed anew in
        // each round; otherwise the first case would leave it openable for the second.
        if (c.openable)
            host().addOpenableScheme("tavrine-other");
        else
            host().removeOpenableScheme("tavrine-other");
        // openedUrls() keeps growing over the loop. Remembering its size lets the check below
        // compare just the addresses that this case added.
        const std::size_t before = openedUrls().size();

        // False means that the web view must not load the link itself, whether or not something
        // was opened outside.
        EXPECT_FALSE(navigate(std::string("link:app_control@app_start=") + c.value));

        const auto opened = openedUrls();
        EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<long>(before), opened.end()),
                  c.opened);
    }
}

// ---------------------------------------------------------------------------------------------------
// The device-time command.

TEST_F(LinksActionsTest, DeviceTimeGoesOutOnlyWhenNothingIsInFlightOutsideTransfer) {
    showStartPage();
    const std::size_t before = loader().requestCount();
    // A raised flag stands for a request in flight. The command is then dropped and not queued:
    // after the flag is lowered, the second link adds exactly one request, not two.
    game->setConnected(true);
    navigate("link:app_control@regist_device_time=1");
    EXPECT_EQ(loader().requestCount(), before);

    game->setConnected(false);
    navigate("link:app_control@regist_device_time=1");
    ASSERT_EQ(loader().requestCount(), before + 1);
    EXPECT_TRUE(
        loader().lastRequest().request.url.starts_with("http://site.example/nativeapp/regist_device_time?"));
    // Sending raises the flag again, so a further device-time link would be dropped until it is
    // lowered.
    EXPECT_TRUE(game->connected());
}

// Here no request is in flight, so the drop comes from transfer mode alone; the flag must stay
// down because nothing was sent.
TEST_F(LinksActionsTest, DeviceTimeIsDroppedInTransferMode) {
    showStartPage(true);
    const std::size_t before = loader().requestCount();
    navigate("link:app_control@regist_device_time=1");
    EXPECT_EQ(loader().requestCount(), before);
    EXPECT_FALSE(game->connected());
}

// ---------------------------------------------------------------------------------------------------
// Saving an image.

TEST_F(LinksActionsTest, SavedImageShowsTheSuccessNotice) {
    showStartPage();
    navigate(std::string("link:app_control@save_image=") + kImageUrl);
    // The link only starts the download. The test has to find that request and answer it by hand
    // before the album can receive anything.
    const auto index = loader().findRequest(kImageUrl, true);
    ASSERT_TRUE(index);
    EXPECT_EQ(loader().request(*index).request.method, "GET");
    loader().respond(*index, 200, kPng);
    fakes.runUntilIdle();

    ASSERT_EQ(album().saveRequests().size(), 1u);
    // The album gets the downloaded bytes unchanged, not a re-encoded picture.
    EXPECT_EQ(album().saveRequests().back(), kPng);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"画像の保存が完了しました。"});
}

// One row of the save table, which holds successes as well as failures. The notice reports success
// when both flags at the end are true; reachesAlbum alone means that the album was asked, as in
// "album failure".
struct SaveFailureCase {
    const char* name;
    const char* url;
    // An empty string is not the same as none: it is a download that succeeds with status 200 and
    // brings no bytes. Rows whose address is never requested leave it unused.
    std::optional<std::string> body;  // none: the download fails
    bool albumSucceeds;
    bool reachesAlbum;
};

// The bytes decide whether the album is asked, not the status: the HTML page arrives with 200 and
// is still turned away. The last two rows fail before a request is made.
const SaveFailureCase kSaveFailureCases[] = {
    {"jpeg saved", kImageUrl, kJpeg, true, true},
    {"gif saved", kImageUrl, std::string("GIF89a-image-bytes"), true, true},
    {"album failure", kImageUrl, kPng, false, true},
    {"error page instead of an image", kImageUrl, std::string("<html>not found</html>"), true, false},
    {"empty download", kImageUrl, std::string(), true, false},
    {"failed download", kImageUrl, std::nullopt, true, false},
    {"address that is not a web address", "file:///etc/hosts", std::nullopt, true, false},
    {"empty address", "", std::nullopt, true, false},
};

class LinksSaveImageTest : public LinksActionsTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(LinksSaveImageTest, EndsInTheNoticeOfItsOutcome) {
    const SaveFailureCase& c = GetParam();
    album().setSaveSucceeds(c.albumSucceeds);
    showStartPage();
    const std::size_t before = loader().requestCount();
    navigate(std::string("link:app_control@save_image=") + c.url);
    if (const auto index = loader().findRequest(kImageUrl, true)) {
        if (c.body)
            loader().respond(*index, 200, *c.body);
        else
            loader().fail(*index, platform::UrlError::NotConnectedToInternet);
    } else {
        EXPECT_EQ(loader().requestCount(), before);
    }
    fakes.runUntilIdle();

    EXPECT_EQ(album().saveRequests().size(), c.reachesAlbum ? 1u : 0u);
    // For "album failure" this is true && false: one save request is recorded, yet the failure
    // notice is shown.
    const bool saved = c.reachesAlbum && c.albumSucceeds;
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{saved ? "画像の保存が完了しました。" : "画像の保存に失敗しました。"});
    EXPECT_EQ(alerts().alerts().back().buttons, std::vector<std::string>{"OK"});
}

// The row names contain spaces, which GoogleTest does not accept in test names, so they pass
// through testName first. They must also stay unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, LinksSaveImageTest, ::testing::ValuesIn(kSaveFailureCases),
                         [](const auto& info) { return testName(info.param.name); });

// The screen may go before its download ends; the late answer then finds nobody to call.
TEST_F(LinksActionsTest, DownloadOutlivingTheScreenIsIgnored) {
    showStartPage();
    navigate(std::string("link:app_control@save_image=") + kImageUrl);
    const auto index = loader().findRequest(kImageUrl, true);
    ASSERT_TRUE(index);
    // The request has to be found before this point, while the screen still exists. Dropping the
    // window takes the screen away, and the pointer to it is cleared so that it cannot be used
    // afterwards.
    window.reset();
    game = nullptr;
    loader().respond(*index, 200, kPng);
    fakes.runUntilIdle();
    EXPECT_TRUE(album().saveRequests().empty());
}

// ---------------------------------------------------------------------------------------------------
// The opening movie.

TEST_F(LinksActionsTest, SecondMovieReplacesTheFirstAndTheLastEndRestoresTheScreen) {
    showStartPage();
    ASSERT_TRUE(playing(AudioPlayer::kBaseBgm));

    navigate("link:app_control@play_movie=1");
    ASSERT_EQ(movies().records().size(), 1u);
    // The handle is copied, because the second movie adds to records() and could leave a reference
    // into it dangling. The record can be read even after its player is gone.
    const auto first = movies().records()[0];
    EXPECT_TRUE(first->playing);
    EXPECT_EQ(first->path, fakes.paths().resourcesDirectory + "/movie/quarlo_opmv.mp4");
    EXPECT_EQ(first->frame, (platform::ui::Rect{0, 0, 320, 568}));
    EXPECT_EQ(first->controlStyle, platform::MoviePlayer::ControlStyle::Fullscreen);
    EXPECT_EQ(first->scalingMode, platform::MoviePlayer::ScalingMode::AspectFit);
    // Starting the movie silences the music and hides the status bar; both must last until the
    // final movie ends.
    EXPECT_TRUE(playingTracks().empty());
    EXPECT_TRUE(host().statusBarHidden());

    navigate("link:app_control@play_movie=1");
    ASSERT_EQ(movies().records().size(), 2u);
    const auto second = movies().records()[1];
    EXPECT_FALSE(first->alive);
    EXPECT_FALSE(first->playing);
    EXPECT_TRUE(second->playing);
    // The replaced movie ended without its end being reported: the screen still shows a movie.
    EXPECT_TRUE(host().statusBarHidden());
    EXPECT_TRUE(playingTracks().empty());

    // Ending the second movie is what releases its player, shows the status bar again and restarts
    // the base track.
    EXPECT_TRUE(movies().finish(*second, platform::MoviePlayer::FinishReason::PlaybackEnded));
    fakes.runUntilIdle();
    EXPECT_FALSE(second->alive);
    EXPECT_FALSE(host().statusBarHidden());
    EXPECT_EQ(playingTracks(), std::vector<std::string>{AudioPlayer::kBaseBgm});
}

TEST_F(LinksActionsTest, MovieEndWithTheMusicStoppedStartsNoTrack) {
    showStartPage();
    // An empty track name means that the music was stopped on purpose, so the end of the movie has
    // no track to bring back.
    game->setPlayBgmName("");
    navigate("link:app_control@play_movie=1");
    movies().finish(*movies().lastRecord(), platform::MoviePlayer::FinishReason::UserExited);
    fakes.runUntilIdle();
    EXPECT_TRUE(playingTracks().empty());
}

// ---------------------------------------------------------------------------------------------------
// The data-transfer answer.

TEST_F(LinksActionsTest, SuccessfulTransferEndsTransferModeAndLoadsTheStartPage) {
    showStartPage(true);
    loader().clearRoutes();
    // Taken after the start page is shown, so that the requests of the start-up do not count
    // against the single one expected later.
    const std::size_t before = loader().requestCount();

    navigate(
        "http://tavrine/"
        "transferStartResponse?status=0&call_back=http%3A%2F%2Fsite.example%2Ftop&sns_id=sns-7");

    // Status 0 is the success answer. It ends transfer mode, and the id and the callback address
    // are kept from the same query.
    EXPECT_FALSE(game->transfer());
    EXPECT_EQ(defaults().stringForKey("udSnsId"), "sns-7");
    // The callback address is stored with its percent escapes, exactly as it stood in the query.
    EXPECT_EQ(TavrineCookieManager::sharedManager().getcallBackUrl(), "http%3A%2F%2Fsite.example%2Ftop");
    ASSERT_EQ(loader().requestCount(), before + 1);
    EXPECT_EQ(loader().lastRequest().request.url, std::string(kPf) + "ios_app/session_check");
    EXPECT_EQ(loader().lastRequest().bodyText(), "call_kind=1");
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"認証成功"});
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"データ引継に成功しました。"});
    const auto& events = fakes.app().adConversion().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accessCode, BuildSettings::kAdConversionAccessCode);
    EXPECT_EQ(events[0].actionCode, "qguvpsajyanpnc00");
    settle();
    EXPECT_EQ(web().committedUrl(), kStartPage);
    // Out of transfer mode the transfer start page is refused from now on.
    EXPECT_FALSE(navigate(kTransferStartPage));
}

TEST_F(LinksActionsTest, FailedTransferYesReloadsTheTransferStartPage) {
    showStartPage(true);
    navigate("http://tavrine/transferStartResponse?status=1&sns_id=sns-8");

    EXPECT_TRUE(game->transfer());
    // The id is stored on a failed answer too; only the success path reports an ad conversion.
    EXPECT_EQ(defaults().stringForKey("udSnsId"), "sns-8");
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts()[0].title, "認証エラー");
    EXPECT_EQ(alerts().alerts()[0].message, "IDまたはパスワードに誤りがあります。再入力しますか？");
    EXPECT_EQ(alerts().alerts()[0].buttons, (std::vector<std::string>{"YES", "NO"}));
    EXPECT_TRUE(fakes.app().adConversion().events().empty());
    // Emptying the log makes loads().front() below the first load caused by the tap, not one from
    // the screen's start.
    web().clearLogs();

    // Buttons are counted from 0 in the order shown above: 0 is "YES", 1 is "NO".
    ASSERT_TRUE(alerts().tapFrontButton(0));
    settle();
    EXPECT_EQ(web().committedUrl(), kTransferStartPage);
    ASSERT_FALSE(web().loads().empty());
    EXPECT_EQ(web().loads().front().url, kTransferStartPage);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), game);
}

TEST_F(LinksActionsTest, FailedTransferNoLeavesTheScreen) {
    showStartPage(true);
    // Status 2 leads to the same question as status 1.
    navigate("http://tavrine/transferStartResponse?status=2");
    ASSERT_TRUE(alerts().tapFrontButton(1));
    settle();
    // Moving the fake clock on lets the screen finish leaving before the presented controller is
    // checked.
    fakes.advance(1);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(host().statusBarHidden());
}

TEST_F(LinksActionsTest, TransferAnswerWithoutAnIdRemovesTheStoredOne) {
    defaults().setString("udSnsId", "old");
    showStartPage(true);
    navigate("http://tavrine/transferStartResponse?status=1");
    // The key itself must be gone; an empty string left under it would fail this check.
    EXPECT_EQ(defaults().objectForKey("udSnsId"), std::nullopt);
}

}  // namespace
}  // namespace game_test
