/*
 * Plays audio tracks and movies without a sound device or screen, and checks when they finish.
 * Media lengths become timers on the run loop, so a test moves the loop's clock instead of
 * waiting. The fixture starts with the fast clock, on which runUntilIdle() jumps through the
 * remaining timers; runFor() switches it off to stop partway through a playback. Finish handlers
 * are called from the loop, so nothing is reported until it turns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/linux/HeadlessAudioTrackFactory.h"
#include "platform/linux/HeadlessMoviePlayerFactory.h"
#include "platform/linux/LinuxApplicationHost.h"
#include "platform/linux/LinuxRunLoop.h"
#include "support/TempFolder.h"
#include "unit/platform/linux/MediaBytes.h"

using namespace platform;
namespace mb = media_bytes;

namespace {

// Real time passes while a test runs, so positions on the loop's clock are compared loosely.
constexpr double kSlack = 0.05;

struct MediaFixture : ::testing::Test {
    LinuxRunLoop loop{true};
    testsupport::TempFolder folder;
    // 200 frames: about 5.22 seconds.
    std::string mp3 = folder.write("audio/quarlo_base.mp3", mb::mp3(200));
    // 200 frames of 1152 samples at 44100 Hz.
    double mp3Length = mb::mp3Seconds(200);
    std::string mp4 = folder.write("movie/quarlo_opmv.mp4", mb::mp4(mb::mvhd(0, 600, 3600)));
    HeadlessAudioTrackFactory audio{loop};

    void runFor(double seconds) {
        // With the fast clock on, runUntilIdle() would run on to the end of the playback. Turned
        // off, it handles only what is due after the advance, and the fast clock is restored for
        // the caller.
        loop.setFastClock(false);
        loop.advance(seconds);
        loop.runUntilIdle(5);
        loop.setFastClock(true);
    }
};

}  // namespace

TEST_F(MediaFixture, TracksAreMadeOnlyOfFilesThatExist) {
    auto track = audio.makeTrack(mp3);
    ASSERT_TRUE(track);
    EXPECT_NEAR(track->duration(), mp3Length, 1e-9);
    EXPECT_FALSE(audio.makeTrack(folder / "audio/missing.mp3"));
    // An empty file and a directory are refused just like a missing file.
    EXPECT_FALSE(audio.makeTrack(folder.write("audio/empty.mp3", "")));
    EXPECT_FALSE(audio.makeTrack(folder / "audio"));
    // Bytes that are not MP3 still make a track; only its length is unknown.
    auto other = audio.makeTrack(folder.write("chime.caf", "caff-not-mp3"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->duration(), HeadlessAudioTrackFactory::kUnknownDuration);
}

TEST_F(MediaFixture, AStopRightAfterPlayAlwaysWins) {
    auto track = audio.makeTrack(mp3);
    int finishes = 0;
    track->setFinishedHandler([&](bool) { ++finishes; });
    track->setVolume(0.1f);
    EXPECT_TRUE(track->play());
    EXPECT_TRUE(track->isPlaying());
    // No turn of the loop lies between play() and stop(), so a finish timer left behind by play()
    // would show up in the run below.
    track->stop();
    EXPECT_FALSE(track->isPlaying());
    loop.runUntilIdle(5);  // the fast clock runs every timer left
    EXPECT_FALSE(track->isPlaying());
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(track->volume(), 0.1f);
    EXPECT_EQ(track->averagePowerForChannel(0), AudioTrack::kSilencePower);
}

TEST_F(MediaFixture, AnEndlessLoopKeepsItsPositionOnTheClock) {
    auto track = audio.makeTrack(mp3);
    track->setNumberOfLoops(-1);
    track->setCurrentTime(1.0);
    track->play();
    runFor(2.5 * mp3Length);
    EXPECT_TRUE(track->isPlaying());
    // Worked through: 1.0 + 2.5 * 5.224 is 14.061, and taking off two whole passes of 5.224 leaves
    // about 3.61 seconds.
    EXPECT_NEAR(track->currentTime(), std::fmod(1.0 + 2.5 * mp3Length, mp3Length), kSlack);
    track->pause();
    // Once paused, the position must not follow the clock, hence the exact comparison after
    // another second.
    const double held = track->currentTime();
    runFor(1);
    EXPECT_DOUBLE_EQ(track->currentTime(), held);
}

TEST_F(MediaFixture, AFiniteTrackFinishesAfterItsPassesAndMayBeReleasedThen) {
    std::unique_ptr<AudioTrack> track = audio.makeTrack(mp3);
    // One loop means one repeat, so the track plays twice, about 10.45 seconds in all.
    track->setNumberOfLoops(1);
    std::vector<double> finishedAt;
    const double start = loop.now();
    track->setFinishedHandler([&](bool ok) {
        EXPECT_TRUE(ok);
        finishedAt.push_back(loop.now() - start);
        // Destroys the track from inside its own handler, so the track must not touch its members
        // after the handler returns.
        track.reset();
    });
    track->play();
    runFor(1.5 * mp3Length);
    // Halfway through the second pass the handler must not have run yet; otherwise the pointer
    // used next would be null.
    ASSERT_TRUE(track);
    EXPECT_NEAR(track->currentTime(), 0.5 * mp3Length, kSlack);
    loop.runUntilIdle(5);
    ASSERT_EQ(finishedAt.size(), 1u);
    EXPECT_NEAR(finishedAt[0], 2 * mp3Length, kSlack);
    EXPECT_FALSE(track);
}

TEST_F(MediaFixture, AMovieEndsAfterItsLength) {
    HeadlessMoviePlayerFactory movies(loop, nullptr);
    auto player = movies.makePlayer(mp4);
    std::vector<MoviePlayer::FinishReason> reasons;
    double endedAfter = 0;
    const double start = loop.now();
    player->setFinishedHandler([&](MoviePlayer::FinishReason reason) {
        reasons.push_back(reason);
        endedAfter = loop.now() - start;
    });
    player->play();
    loop.runUntilIdle(5);
    EXPECT_EQ(reasons, (std::vector<MoviePlayer::FinishReason>{MoviePlayer::FinishReason::PlaybackEnded}));
    EXPECT_NEAR(endedAfter, 6.0, kSlack);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(MediaFixture, AnUnplayableMovieFailsOnTheNextTurnAndAStoppedOneNeverFinishes) {
    HeadlessMoviePlayerFactory movies(loop, nullptr);
    std::vector<MoviePlayer::FinishReason> reasons;
    auto record = [&](MoviePlayer::FinishReason reason) { reasons.push_back(reason); };
    // Making a player succeeds even for a missing or unreadable file; the error comes through the
    // finished handler after play().
    auto missing = movies.makePlayer(folder / "movie/missing.mp4");
    auto broken = movies.makePlayer(folder.write("movie/broken.mp4", "garbage"));
    auto stopped = movies.makePlayer(mp4);
    // Raw pointers are listed because the owning ones cannot be copied into an initializer list.
    for (auto* player : {missing.get(), broken.get(), stopped.get()}) {
        player->setFinishedHandler(record);
        player->play();
    }
    stopped->stop();
    // The errors must not be reported from within play(), so the list stays empty until the loop
    // turns.
    EXPECT_TRUE(reasons.empty());
    loop.runUntilIdle(5);
    EXPECT_EQ(reasons, (std::vector<MoviePlayer::FinishReason>{MoviePlayer::FinishReason::PlaybackError,
                                                               MoviePlayer::FinishReason::PlaybackError}));
}

TEST_F(MediaFixture, AMoviePausesWhenTheAppStopsBeingActiveAndGoesOnWhenPlayed) {
    NotificationCenter notifications;
    // The host has to be launched and active before the player starts, so that entering the
    // background is a real change of state.
    LinuxApplicationHost host(loop, notifications, {});
    host.launch({});
    host.becomeActive();
    HeadlessMoviePlayerFactory movies(loop, &host);
    auto player = movies.makePlayer(mp4);
    int finishes = 0;
    player->setFinishedHandler([&](MoviePlayer::FinishReason) { ++finishes; });
    player->play();
    runFor(2);
    host.enterBackground();
    EXPECT_FALSE(player->isPlaying());
    // The fast clock would run any end timer still pending, which shows that pausing took it away.
    loop.runUntilIdle(5);
    EXPECT_EQ(finishes, 0);
    host.becomeActive();
    const double resumedAt = loop.now();
    player->play();
    loop.runUntilIdle(5);
    EXPECT_EQ(finishes, 1);
    // Two of the six seconds were played before the pause, so four remain. A restart from the
    // beginning would take six.
    EXPECT_NEAR(loop.now() - resumedAt, 4.0, kSlack);
}
