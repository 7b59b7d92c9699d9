/*
 * Checks the audio and movie fakes, which play nothing and instead keep a record of what was asked
 * of them. A factory hands out a track or player and keeps its record, and the test ends playback
 * through the factory with that record. Finishing works only while the item is playing, and the
 * record can still be read after the item is released.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fake/FakeAudioTrackFactory.h"
#include "platform/fake/FakeMoviePlayerFactory.h"

using namespace platform;
using namespace platform::fake;

TEST(FakeAudioTrack, LogsEveryCallAndKeepsTheVolumeExactly) {
    FakeAudioTrackFactory factory;
    auto track = factory.makeTrack("/res/audio/quarlo_base.mp3");
    ASSERT_TRUE(track);
    track->setMeteringEnabled(true);
    track->setVolume(0.3f);
    track->setCurrentTime(0);
    track->setNumberOfLoops(-1);
    track->prepareToPlay();
    track->play();
    EXPECT_TRUE(track->isPlaying());
    track->stop();
    EXPECT_FALSE(track->isPlaying());
    // Compares floats exactly, so the volume must come back without any rounding or conversion.
    EXPECT_EQ(track->volume(), 0.3f);
    // Taken before the track is released; the record outlives it and then reports alive as false.
    auto record = factory.lastRecordFor("/res/audio/quarlo_base.mp3");
    track.reset();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->alive);
    // Only calls that change something are listed: the isPlaying and volume reads above leave no
    // entry.
    EXPECT_EQ(record->calls, (std::vector<std::string>{"setMeteringEnabled", "setVolume", "setCurrentTime",
                                                       "setNumberOfLoops", "prepareToPlay", "play", "stop"}));
}

TEST(FakeAudioTrack, RefusedPathsGiveNoTrack) {
    FakeAudioTrackFactory factory;
    factory.refusePath("/res/missing.mp3");
    EXPECT_FALSE(factory.makeTrack("/res/missing.mp3"));
    // An empty path is refused without being registered, so the count reaches 2. Refused paths
    // leave no record.
    EXPECT_FALSE(factory.makeTrack(""));
    EXPECT_EQ(factory.refusedCount(), 2u);
    EXPECT_TRUE(factory.records().empty());
}

TEST(FakeAudioTrack, FinishesWhenToldAndMayBeReleasedByItsHandler) {
    FakeAudioTrackFactory factory;
    std::unique_ptr<AudioTrack> track = factory.makeTrack("/res/chime.caf");
    std::vector<bool> finished;
    // The handler destroys the track that is calling it. finishPlaying must therefore not touch
    // the track after the handler returns.
    track->setFinishedHandler([&](bool ok) {
        finished.push_back(ok);
        track.reset();
    });
    auto record = factory.records().front();
    EXPECT_FALSE(factory.finishPlaying(*record));  // not playing
    track->play();
    EXPECT_TRUE(factory.finishPlaying(*record));
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_FALSE(track);
    EXPECT_FALSE(factory.finishPlaying(*record));
}

TEST(FakeMoviePlayer, FinishesWithTheReasonItIsGiven) {
    FakeMoviePlayerFactory factory;
    auto player = factory.makePlayer("/res/movie/quarlo_opmv.mp4");
    std::vector<MoviePlayer::FinishReason> reasons;
    player->setFinishedHandler([&](MoviePlayer::FinishReason reason) { reasons.push_back(reason); });
    player->setScalingMode(MoviePlayer::ScalingMode::AspectFit);
    player->setControlStyle(MoviePlayer::ControlStyle::None);
    player->setFrame({0, 0, 320, 480});
    auto record = factory.lastRecord();
    // Returns false because play has not been called, and the handler is not run, so this reason
    // is missing from the list below.
    EXPECT_FALSE(factory.finish(*record, MoviePlayer::FinishReason::PlaybackEnded));
    player->play();
    EXPECT_TRUE(factory.finish(*record, MoviePlayer::FinishReason::UserExited));
    // Each finish ends playback, so the player has to be started again before it can finish a
    // second time.
    player->play();
    EXPECT_TRUE(factory.finish(*record, MoviePlayer::FinishReason::PlaybackError));
    EXPECT_EQ(reasons, (std::vector<MoviePlayer::FinishReason>{MoviePlayer::FinishReason::UserExited,
                                                               MoviePlayer::FinishReason::PlaybackError}));
    EXPECT_EQ(record->frame, (ui::Rect{0, 0, 320, 480}));
    EXPECT_EQ(record->controlStyle, MoviePlayer::ControlStyle::None);
    // With the player gone, the record remains valid to pass in, but there is nothing left to
    // finish.
    player.reset();
    EXPECT_FALSE(factory.finish(*record, MoviePlayer::FinishReason::PlaybackEnded));
}
