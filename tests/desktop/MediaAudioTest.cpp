/*
 * Plays a short generated tone on GTK audio tracks and checks which files make a track, how
 * playback ends, how loops are counted and what the meters read. Each test gets its own files, run
 * loop and factory from the fixture. Playback advances while the loop runs, so the tests start a
 * track, run the loop until a condition holds and then look at the track's state.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MediaTestSupport.h"
#include "platform/gtk/GtkAudioTrack.h"
#include "platform/gtk/GtkAudioTrackFactory.h"

namespace desktoptest {
namespace {

constexpr double kRealWait = 20;

class MediaAudioTest : public ::testing::Test {
  protected:
    bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, kRealWait); }
    // The tests need passesBegun, which they reach through the concrete type; the cast relies on
    // this factory making only GtkAudioTrack. A null track stays null, so callers check before
    // use.
    std::unique_ptr<platform::GtkAudioTrack> track(const std::string& path) {
        auto made = factory.makeTrack(path);
        return std::unique_ptr<platform::GtkAudioTrack>(
            static_cast<platform::GtkAudioTrack*>(made.release()));
    }

    // Order matters: the files set the default sinks before the factory exists, and the loop must
    // outlive the factory built on it.
    MediaFiles files;
    platform::LinuxRunLoop loop;
    platform::GtkAudioTrackFactory factory{loop};
};

TEST_F(MediaAudioTest, OnlyPlayableFilesMakeTracks) {
    EXPECT_EQ(factory.makeTrack(files.missing()), nullptr);
    EXPECT_EQ(factory.makeTrack(files.broken()), nullptr);
    auto tone = factory.makeTrack(files.tone());
    ASSERT_NE(tone, nullptr);
    EXPECT_NEAR(tone->duration(), MediaFiles::kToneSeconds, 0.01);
    auto music = factory.makeTrack(std::string(QUARLO_RESOURCES_DIR) + "/audio/quarlo_base.mp3");
    ASSERT_NE(music, nullptr);
    EXPECT_GT(music->duration(), 1.0);
}

TEST_F(MediaAudioTest, PlaysOnceAndFinishesAtItsStart) {
    auto tone = track(files.tone());
    ASSERT_NE(tone, nullptr);
    std::optional<bool> finished;
    tone->setFinishedHandler([&](bool successfully) { finished = successfully; });
    tone->setVolume(0.37f);
    EXPECT_EQ(tone->volume(), 0.37f);
    EXPECT_TRUE(tone->prepareToPlay());
    EXPECT_TRUE(tone->play());
    EXPECT_TRUE(tone->isPlaying());
    // This asks whether a result is present, not whether it is true: the finish must arrive
    // through the loop, not from within play.
    EXPECT_FALSE(finished);
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(tone->isPlaying());
    EXPECT_EQ(tone->passesBegun(), 1);
    EXPECT_NEAR(tone->currentTime(), 0, 0.01);
}

TEST_F(MediaAudioTest, LoopsForTheGivenPasses) {
    auto tone = track(files.tone());
    ASSERT_NE(tone, nullptr);
    int finishes = 0;
    tone->setFinishedHandler([&](bool) { ++finishes; });
    // Two loops are repeats after the first pass, so 1 + 2 = 3 passes begin, with one finish after
    // the last.
    tone->setNumberOfLoops(2);
    tone->play();
    ASSERT_TRUE(runUntil([&] { return finishes > 0; }));
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(tone->passesBegun(), 3);

    // An endless loop never finishes; stop keeps the position and reports nothing.
    tone->setNumberOfLoops(-1);
    tone->play();
    ASSERT_TRUE(runUntil([&] { return tone->passesBegun() >= 3; }));
    tone->stop();
    EXPECT_FALSE(tone->isPlaying());
    const double kept = tone->currentTime();
    // Gives a late finish report the chance to arrive before the count is checked again.
    loop.runUntilIdle(kRealWait);
    EXPECT_EQ(finishes, 1);
    EXPECT_NEAR(tone->currentTime(), kept, 0.01);
}

TEST_F(MediaAudioTest, MetersFollowTheSound) {
    auto tone = track(files.tone());
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->averagePowerForChannel(0), platform::AudioTrack::kSilencePower);
    tone->setMeteringEnabled(true);
    tone->setNumberOfLoops(-1);
    tone->play();
    // The meters are refreshed on each try. The tone's amplitude is 16000 of 32768, so in decibels
    // it peaks near -6 and averages near -9, between the bounds of -40 and 0.
    ASSERT_TRUE(runUntil([&] {
        tone->updateMeters();
        return tone->averagePowerForChannel(0) > -40;
    }));
    EXPECT_LT(tone->averagePowerForChannel(0), 0);
    EXPECT_GE(tone->peakPowerForChannel(0), tone->averagePowerForChannel(0));
    // The tone is mono, so channel 5 does not exist and reads as silence.
    EXPECT_EQ(tone->averagePowerForChannel(5), platform::AudioTrack::kSilencePower);
    tone->stop();
}

}  // namespace
}  // namespace desktoptest
