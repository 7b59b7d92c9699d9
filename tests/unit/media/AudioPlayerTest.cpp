/*
 * Drives an AudioPlayer over a fake track and a fake clock, and checks the track's volume and
 * position, the player's timers and what the delegate hears. One timer reports the position while
 * the track plays, another moves the volume step by step during a fade. Neither ticks until a test
 * advances the clock, so a test starts or stops the player, advances, and then reads the track's
 * record and the Recorder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/AudioPlayer.h"
#include "media/AudioPlayerDelegate.h"
#include "platform/fake/FakeAppServices.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakeAudioTrack;

namespace {

// Keeps the values in the order of the calls, so a test can check the first one, their number, or
// that none came.
struct Recorder : AudioPlayerDelegate {
    void audioSequence(double currentTime) override { times.push_back(currentTime); }
    void audioFadein(double volume) override { fadeIns.push_back(volume); }
    void audioFadeout(double volume) override { fadeOuts.push_back(volume); }
    std::vector<double> times;
    std::vector<double> fadeIns;
    std::vector<double> fadeOuts;
};

class AudioPlayerTest : public platform::fake::FakePlatformTest {
  protected:
    AudioPlayerTest() : app(fakes.app()) {
        recorder = std::make_shared<Recorder>();
        player = AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBaseBgm, "mp3", recorder);
        // The newest record belongs to the player just made. It is shared, so it can still be read
        // after the player has dropped the track.
        track = app.audioTrackFactory().records().back();
    }

    // Playing at full volume without a fade, as every caller of the system starts a track.
    void startPlaying() {
        player->audioStartCurrentTimeVolume(false, 0, 1.0f);
        // Forgets the calls made by the start, so that calls lists only what the test does next.
        track->calls.clear();
    }
    // Runs fade steps until the fade timer is gone; gives the number of steps taken.
    int runFade() {
        int steps = 0;
        // A full fade takes about 200 steps; the limit of 1000 only keeps a fade that never ends
        // from hanging the test.
        while (player->timerFadeValid() && steps < 1000) {
            fakes.advance(AudioPlayer::kFadeInterval);
            ++steps;
        }
        return steps;
    }

    platform::fake::FakeAppServices& app;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<AudioPlayer> player;
    std::shared_ptr<FakeAudioTrack::Record> track;
};

}  // namespace

TEST_F(AudioPlayerTest, IsMadeFromTheMp3ResourceWithMeteringOn) {
    EXPECT_EQ(track->path, fakes.paths().resourcesDirectory + "/audio/quarlo_base.mp3");
    EXPECT_TRUE(track->meteringEnabled);
    EXPECT_EQ(player->duration(), platform::fake::FakeAudioTrackFactory::kDefaultDuration);
    // The value before any start. StartsThatChangeNothing expects it again after a start at volume
    // 0.
    EXPECT_EQ(player->currentVolume(), 0.5f);
    EXPECT_FALSE(player->fading());
    EXPECT_FALSE(track->playing);
}

TEST_F(AudioPlayerTest, AMissingResourceGivesASilentPlayer) {
    auto silent = AudioPlayer::initWithFilenameOfTypeDelegate("no_such_track", "mp3");
    // audio() is empty, yet start, setVolume and stop can all be called, and none leaves a fade
    // timer behind.
    EXPECT_FALSE(silent->audio());
    silent->audioStartCurrentTimeVolume(true, 0, 1.0f);
    silent->setVolume(0.3);
    silent->audioStop(true, true);
    fakes.advance(3);
    EXPECT_FALSE(silent->audio());
    EXPECT_FALSE(silent->timerFadeValid());
}

TEST_F(AudioPlayerTest, StartLoopsEndlesslyFromTheStartTimeAtTheVolume) {
    player->audioStartCurrentTimeVolume(false, 12.5, 0.8f);
    EXPECT_TRUE(track->playing);
    EXPECT_EQ(track->volume, 0.8f);
    EXPECT_EQ(track->currentTime, 12.5);
    EXPECT_EQ(track->numberOfLoops, -1);
    EXPECT_EQ(player->currentVolume(), 0.8f);
    // The timer that reports the position runs after every effective start; the fade timer only
    // when a fade was asked for.
    EXPECT_TRUE(player->timerValid());
    EXPECT_FALSE(player->timerFadeValid());
}

TEST_F(AudioPlayerTest, StartsThatChangeNothing) {
    // Volume 0: the sound switch is off, every later start stays silent.
    player->audioStartCurrentTimeVolume(false, 0, 0.0f);
    EXPECT_FALSE(track->playing);
    EXPECT_EQ(player->currentVolume(), 0.5f);
    EXPECT_FALSE(player->timerValid());

    // Already playing: not even the volume changes.
    startPlaying();
    player->audioStartCurrentTimeVolume(false, 30, 0.2f);
    EXPECT_EQ(track->volume, 1.0f);
    EXPECT_EQ(player->currentVolume(), 1.0f);
    EXPECT_TRUE(track->calls.empty());
}

TEST_F(AudioPlayerTest, FadeInStepsUpAndEndsJustBelowTheTarget) {
    player->audioStartCurrentTimeVolume(true, 0, 1.0f);
    EXPECT_EQ(track->volume, 0.0f);
    EXPECT_TRUE(player->timerFadeValid());
    fakes.advance(AudioPlayer::kFadeInterval);
    // One step is 0.005 for a target of 1.0. The delegate hears the volume from before the step,
    // which is why its first value below is 0.
    EXPECT_FLOAT_EQ(track->volume, 0.005f);
    EXPECT_TRUE(player->fading());
    // Adds the step already taken by hand above.
    const int steps = runFade() + 1;
    EXPECT_FALSE(player->fading());
    EXPECT_LT(track->volume, 1.0f);
    EXPECT_GE(track->volume, 0.995f);
    // Adding 0.005 as a float again and again does not land exactly on 1.0, so the number of steps
    // has some room.
    EXPECT_NEAR(steps, 200, 2);
    ASSERT_FALSE(recorder->fadeIns.empty());
    EXPECT_EQ(recorder->fadeIns.front(), 0.0);
    // One tick of the fade gives no report, hence one value fewer than steps.
    EXPECT_EQ(recorder->fadeIns.size(), static_cast<std::size_t>(steps - 1));
}

TEST_F(AudioPlayerTest, FadeInWaitsWhileTheTrackIsNotPlaying) {
    player->audioStartCurrentTimeVolume(true, 0, 1.0f);
    // A stop without a fade leaves the running fade-in timer in place. It goes on ticking for the
    // second below, but neither raises the volume nor reports until the track plays.
    player->audioStop(false, false);
    fakes.advance(1);
    EXPECT_EQ(track->volume, 0.0f);
    EXPECT_TRUE(player->timerFadeValid());
    EXPECT_TRUE(recorder->fadeIns.empty());
}

TEST_F(AudioPlayerTest, FadeOutTakesAboutTwoSecondsThenStopsAndRewinds) {
    startPlaying();
    // A position other than 0, so that the rewind at the end of the fade can be seen.
    track->currentTime = 42;
    player->audioStop(true, false);
    // The stop only begins the fade; the track is stopped and rewound once the volume is down.
    EXPECT_TRUE(track->playing);
    const int steps = runFade();
    EXPECT_NEAR(steps, 201, 2);
    EXPECT_FALSE(track->playing);
    EXPECT_EQ(track->currentTime, 0);
    EXPECT_EQ(track->volume, 0.0f);
    EXPECT_FALSE(player->fading());
    EXPECT_EQ(recorder->fadeOuts.front(), 1.0);
    // Without the drop flag the track is kept after the fade.
    EXPECT_TRUE(player->audio());
}

TEST_F(AudioPlayerTest, FadeOutWithDropEndsTheSoundAtOnce) {
    startPlaying();
    // Dropping wins over fading: the track is gone before the first fade step, so the delegate
    // hears nothing of a fade.
    player->audioStop(true, true);
    EXPECT_FALSE(player->audio());
    EXPECT_FALSE(track->alive);
    EXPECT_FALSE(track->playing);
    // The fade timer is checked after one interval, by which time it must have ended.
    fakes.advance(AudioPlayer::kFadeInterval);
    EXPECT_FALSE(player->timerFadeValid());
    EXPECT_FALSE(player->fading());
    EXPECT_TRUE(recorder->fadeOuts.empty());
    // Once dropped, a start plays nothing; the sound switch sets the volume of dropped players too.
    player->audioStartCurrentTimeVolume(false, 0, 1.0f);
    player->setVolume(0);
    // Still the one record from the fixture, so the start did not make a new track.
    EXPECT_EQ(app.audioTrackFactory().records().size(), 1u);
}

TEST_F(AudioPlayerTest, StopWithoutFadeRewindsOnlyAPlayingTrack) {
    track->currentTime = 7;
    // A copy, since the record's own list would grow with any call the stop makes.
    const auto callsBefore = track->calls;
    player->audioStop(false, false);
    EXPECT_EQ(track->currentTime, 7);
    EXPECT_EQ(track->calls, callsBefore);

    startPlaying();
    track->currentTime = 9;
    player->audioStop(false, false);
    EXPECT_FALSE(track->playing);
    EXPECT_EQ(track->currentTime, 0);
    // prepareToPlay comes from the stop too, as startPlaying cleared the list. The rewind follows
    // the stop.
    EXPECT_EQ(track->calls, (std::vector<std::string>{"prepareToPlay", "stop", "setCurrentTime"}));
}

TEST_F(AudioPlayerTest, SetVolumeLeavesTheStartVolumeAlone) {
    startPlaying();
    // 0.25 is exact in both double and float, so the track's volume can be compared for equality.
    player->setVolume(0.25);
    EXPECT_EQ(track->volume, 0.25f);
    EXPECT_EQ(player->currentVolume(), 1.0f);
}

TEST_F(AudioPlayerTest, MeterTicksReportWhilePlayingAndOneTimerSurvivesRestarts) {
    for (int i = 0; i < 5; ++i) {
        player->audioStartCurrentTimeVolume(false, 0, 1.0f);
        player->audioStop(false, false);
    }
    // Each of the five starts needs the position timer, yet only one may be pending, or every
    // report would come several times over.
    EXPECT_EQ(loop().pendingTimerCount(), 1u);
    fakes.advance(2);
    // The timer keeps running after the last stop but reports nothing while the track is silent.
    EXPECT_TRUE(recorder->times.empty());

    player->audioStartCurrentTimeVolume(false, 3, 1.0f);
    fakes.advance(1.2);
    // Two ticks fall within the 1.2 s. Both give 3, because the fake track's position does not
    // move with the clock.
    EXPECT_EQ(recorder->times, (std::vector<double>{3, 3}));
    EXPECT_EQ(player->power(), platform::AudioTrack::kSilencePower);
}

TEST_F(AudioPlayerTest, AReleasedPlayerIsNeverCalledBack) {
    player->audioStartCurrentTimeVolume(true, 0, 1.0f);
    // Asks for a fade-out while the fade-in is still under way, so the player is released with
    // timers pending.
    player->audioStop(true, false);
    EXPECT_GT(loop().pendingTimerCount(), 0u);
    player.reset();
    // A pending timer must neither keep the player alive nor outlast it, or a later tick would
    // reach a destroyed object. The three seconds below are longer than a whole fade.
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    fakes.advance(3);
    EXPECT_TRUE(recorder->fadeOuts.empty());
}
