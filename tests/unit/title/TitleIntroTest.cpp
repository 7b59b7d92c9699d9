/*
 * Steps the title screen through its opening on a fake clock: logo, notes, movie, then the title
 * with its buttons and music. The logo and the fades move on by time, while the notes wait for a
 * touch and let it through only after the recovery check has ended and no forced update is due.
 * Later tests cover the movie's ways to end or be missing, the return from the background, a late
 * recovery answer and the way back from a cancelled transfer, which skips the opening.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Bundle.h"
#include "platform/fake/FakeAudioTrackFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "unit/title/TitleScreenFixture.h"

namespace title_test {
namespace {

using platform::MoviePlayer;
using platform::ui::Rect;

class TitleIntroTest : public TitleScreenFixture {
  protected:
    double notesAlpha() { return screen->notesImageView()->alpha(); }
    // Every notes view shows the same alpha.
    bool notesAt(double alpha) {
        // Exact comparison is fine here, as the tests ask only for 0 and 1, which a double holds
        // exactly.
        bool same = screen->notesImageView()->alpha() == alpha;
        // The labels are asked for by the numbers 2 to 10; with the image view, ten views have to
        // agree.
        for (int number = 2; number <= 10; ++number)
            same = same && screen->notesLabel(number)->alpha() == alpha;
        return same;
    }
    std::shared_ptr<platform::fake::FakeAudioTrack::Record> baseTrack() {
        return app.audioTrackFactory().lastRecordFor(fakes.paths().resourcesDirectory +
                                                     "/audio/quarlo_base.mp3");
    }
};

TEST_F(TitleIntroTest, LogoThenNotesOnTheClockWithTheRecoveryCheckSentAtOnce) {
    showTitle();
    EXPECT_EQ(sentCount(kRecoveryCheck), 1u);
    EXPECT_TRUE(window->isStatusBarHidden());
    // Animations set their end values at once; the next step begins when the duration is over.
    EXPECT_EQ(screen->logoImageView()->alpha(), 1);
    EXPECT_TRUE(notesAt(0));
    EXPECT_EQ(screen->appTopImageView()->alpha(), 0);
    EXPECT_EQ(screen->nextButton()->alpha(), 0);
    fakes.advance(1.99);
    EXPECT_EQ(screen->logoImageView()->alpha(), 1);
    // 1.99 + 0.01 reaches the two seconds after which the logo goes.
    fakes.advance(0.01);
    EXPECT_EQ(screen->logoImageView()->alpha(), 0);
    EXPECT_TRUE(notesAt(0));
    // At three seconds the notes begin to fade in, and by five they are done, which is why other
    // tests advance 5.0 before they touch them.
    fakes.advance(1.0);
    EXPECT_TRUE(notesAt(1));
    EXPECT_TRUE(screen->notesImageView()->isInAnimation());
    fakes.advance(2.0);
    EXPECT_FALSE(screen->notesImageView()->isInAnimation());
}

TEST_F(TitleIntroTest, NotesLeadOnOnlyOnceTheRecoveryCheckHasEnded) {
    showTitle();
    fakes.advance(5.0);
    // The tap does reach the view, so it is the open recovery check, not a missed touch, that
    // keeps the notes up.
    EXPECT_TRUE(window->tapView(*screen->notesImageView()).delivered());
    fakes.advance(1.0);
    EXPECT_TRUE(notesAt(1));
    EXPECT_TRUE(app.moviePlayerFactory().records().empty());

    answer(kRecoveryCheck, kHasData);
    EXPECT_TRUE(screen->isNoteTouch());
    touchNotes();
    EXPECT_TRUE(notesAt(0));
    EXPECT_EQ(app.moviePlayerFactory().records().size(), 1u);
}

TEST_F(TitleIntroTest, ARequiredUpdateRepeatsItsAlertAndNeverLeavesTheNotes) {
    showNotes();
    AppVersionChecker::sharedInstance().setLatestVersion(false);
    AppVersionChecker::sharedInstance().setAlertType(AppVersionChecker::kAlertTypeForced);
    // Two touches show that the alert is not a one-time warning: each adds another one and leaves
    // the notes in place.
    for (int touch = 0; touch < 2; ++touch) {
        screen->touchesBeganWithEvent({screen->notesImageView(), {}});
        ASSERT_EQ(shownAlerts().size(), static_cast<std::size_t>(touch + 1));
        EXPECT_EQ(shownAlerts().back().title, "");
        EXPECT_EQ(frontMessage(), "最新バージョンにアップデートしてください。");
        EXPECT_EQ(shownAlerts().back().buttons, std::vector<std::string>{"OK"});
    }
    // Gives a step wrongly started by the touches time to show itself.
    fakes.advance(1.0);
    EXPECT_TRUE(notesAt(1));
    EXPECT_TRUE(app.moviePlayerFactory().records().empty());
}

TEST_F(TitleIntroTest, TouchesOutsideTheTaggedViewDoNothing) {
    showNotes();
    screen->touchesBeganWithEvent({screen->logoImageView(), {}});
    // A touch may come without a view, and that has to be harmless too.
    screen->touchesBeganWithEvent({nullptr, {}});
    fakes.advance(1.0);
    EXPECT_TRUE(notesAt(1));
}

TEST_F(TitleIntroTest, TheMovieLeadsToTheTitleAndTheBaseMusicAtFullVolume) {
    showNotes();
    touchNotes();
    auto movie = app.moviePlayerFactory().lastRecord();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->path, fakes.paths().resourcesDirectory + "/movie/quarlo_opmv.mp4");
    EXPECT_TRUE(movie->playing);
    EXPECT_EQ(movie->scalingMode, MoviePlayer::ScalingMode::AspectFit);
    EXPECT_EQ(movie->controlStyle, MoviePlayer::ControlStyle::None);
    EXPECT_EQ(movie->frame, (Rect{0, 0, 320, 480}));
    ASSERT_TRUE(screen->moviePlayerView());
    // The player has to be the last subview, because later subviews are drawn on top and the notes
    // would otherwise cover it.
    EXPECT_EQ(screen->view().subviews().back().get(), screen->moviePlayerView());
    EXPECT_EQ(defaults().stringForKey("udMoviePlayStatus"), "playing");

    app.moviePlayerFactory().finish(*movie, MoviePlayer::FinishReason::PlaybackEnded);
    fakes.runUntilIdle();
    // The end of the movie stores an empty text instead of removing the key; the key is absent
    // only where no movie has started.
    EXPECT_EQ(defaults().stringForKey("udMoviePlayStatus"), "");
    EXPECT_EQ(screen->moviePlayerView(), nullptr);
    EXPECT_EQ(screen->appTopImageView()->alpha(), 1);
    EXPECT_EQ(screen->nextButton()->alpha(), 0);
    EXPECT_FALSE(screen->bgmPlaying());

    // The buttons and the music wait for the two-second fade of the title picture, so both are
    // still off just above.
    fakes.advance(2.0);
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
    EXPECT_EQ(screen->transferButton()->alpha(), 1);
    EXPECT_EQ(screen->recoveryButton()->alpha(), 0);  // the check said there is no data to recover
    EXPECT_TRUE(screen->bgmPlaying());
    ASSERT_TRUE(baseTrack());
    EXPECT_TRUE(baseTrack()->playing);
    EXPECT_FLOAT_EQ(baseTrack()->volume, 1.0f);
    // A negative count repeats the track until it is stopped.
    EXPECT_EQ(baseTrack()->numberOfLoops, -1);
}

TEST_F(TitleIntroTest, TheTitleMusicStaysSilentWhenTheMenuSwitchedTheSoundOff) {
    defaults().setString("udBgmVolume", "0.000000");
    showButtons();
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
    ASSERT_TRUE(baseTrack());
    EXPECT_FALSE(baseTrack()->playing);
    // The flag says that the music step was reached, not that anything can be heard: it is true
    // while the track itself is not playing.
    EXPECT_TRUE(screen->bgmPlaying());
}

class TitleMovieEndTest : public TitleIntroTest,
                          public ::testing::WithParamInterface<MoviePlayer::FinishReason> {};

TEST_P(TitleMovieEndTest, AMovieEndingForAnyReasonGoesOnToTheTitleOnce) {
    showNotes();
    touchNotes();
    auto movie = app.moviePlayerFactory().lastRecord();
    app.moviePlayerFactory().finish(*movie, GetParam());
    fakes.advance(3.0);
    EXPECT_EQ(defaults().stringForKey("udMoviePlayStatus"), "");
    EXPECT_EQ(screen->moviePlayerView(), nullptr);
    EXPECT_EQ(screen->appTopImageView()->alpha(), 1);
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
    // A second report of the same end starts no second title sequence.
    screen->moviePlayBackDidFinish(MoviePlayer::FinishReason::PlaybackEnded);
    // A second title sequence would have left a running animation here.
    EXPECT_TRUE(platform::ui::Animator::shared().active().empty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, TitleMovieEndTest,
                         ::testing::Values(MoviePlayer::FinishReason::PlaybackEnded,
                                           MoviePlayer::FinishReason::PlaybackError,
                                           MoviePlayer::FinishReason::UserExited));

TEST_F(TitleIntroTest, AMissingMovieGoesOnToTheTitle) {
    platform::Bundle& empty = fakes.make<platform::Bundle>(fakes.rootDirectory());
    // The swap comes before the notes are touched, since the touch is what makes the screen look
    // for the movie file.
    fakes.services().bundle = &empty;
    showNotes();
    touchNotes();
    EXPECT_TRUE(app.moviePlayerFactory().records().empty());
    EXPECT_FALSE(defaults().stringForKey("udMoviePlayStatus").has_value());
    fakes.advance(3.0);
    EXPECT_EQ(screen->appTopImageView()->alpha(), 1);
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
}

TEST_F(TitleIntroTest, BecomingActiveResumesTheMovieOnlyWhileItPlays) {
    showNotes();
    touchNotes();
    auto movie = app.moviePlayerFactory().lastRecord();
    app.applicationHost().launch({});
    app.applicationHost().becomeActive();
    app.applicationHost().enterBackground();
    // Set by hand, so that only a new play call can make it true again.
    movie->playing = false;  // the trip to the background paused it
    app.applicationHost().becomeActive();
    EXPECT_TRUE(movie->playing);

    app.moviePlayerFactory().finish(*movie, MoviePlayer::FinishReason::PlaybackEnded);
    // Counted after the movie has ended, so an equal count later proves that becoming active did
    // not start it again.
    const auto playsBefore = std::count(movie->calls.begin(), movie->calls.end(), "play");
    app.applicationHost().enterBackground();
    app.applicationHost().becomeActive();
    EXPECT_EQ(std::count(movie->calls.begin(), movie->calls.end(), "play"), playsBefore);
}

TEST_F(TitleIntroTest, ALateNoDataAnswerChangesTheTitleDuringItsFadeAndHidesTheRecoveryButton) {
    showTitle();
    fakes.advance(5.0);
    // A check answered only after the notes are up, by the time the movie has ended.
    answer(kRecoveryCheck, kInconclusive);
    // The inconclusive answer did not settle the check, so it takes this second one to say that
    // there is no data.
    answer(kRecoveryCheck, kNoData);
    touchNotes();
    // The picture has not been swapped yet although the answer is already in; that happens once
    // the movie has ended.
    EXPECT_EQ(screen->appTopImageView()->image(), "quarlo_top@2x.jpg");
    app.moviePlayerFactory().finish(*app.moviePlayerFactory().lastRecord(),
                                    MoviePlayer::FinishReason::PlaybackEnded);
    fakes.runUntilIdle();
    EXPECT_EQ(screen->appTopImageView()->image(), "quarlo_top_no_recoverydata@2x.jpg");
    // With the recovery button hidden, the transfer button sits near the middle of the 320-point
    // width: 93 + 139 / 2 = 162.5.
    EXPECT_EQ(screen->transferButton()->frame(), (Rect{93, 429, 139, 42}));
    fakes.advance(3.0);
    EXPECT_EQ(screen->recoveryButton()->alpha(), 0);
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
}

TEST_F(TitleIntroTest, BackFromACancelledTransferTheTitleFollowsAfterAPauseWithoutNewMusic) {
    showButtons();
    screen->tapTransferButton();
    answer(kMaintenance, R"({"status":"0"})");
    ASSERT_TRUE(gameScreen());
    // Both counts are taken before the transfer screen goes away, so that equal counts at the end
    // show neither a new recovery check nor a restart of the music.
    const std::size_t checks = sentCount(kRecoveryCheck);
    const auto starts = std::count(baseTrack()->calls.begin(), baseTrack()->calls.end(), "play");
    screen->dismissViewController(false);
    fakes.runUntilIdle();

    EXPECT_TRUE(screen->transfer());
    EXPECT_EQ(screen->appTopImageView()->alpha(), 0);
    // The title returns after a pause of half a second, with logo and notes left out.
    fakes.advance(0.5);
    EXPECT_EQ(screen->appTopImageView()->alpha(), 1);
    EXPECT_EQ(screen->logoImageView()->alpha(), 0);
    EXPECT_TRUE(notesAt(0));
    // Long enough for the two-second fade, after which the buttons appear.
    fakes.advance(3.0);
    EXPECT_EQ(screen->nextButton()->alpha(), 1);
    EXPECT_EQ(sentCount(kRecoveryCheck), checks);
    EXPECT_EQ(std::count(baseTrack()->calls.begin(), baseTrack()->calls.end(), "play"), starts);
}

}  // namespace
}  // namespace title_test
