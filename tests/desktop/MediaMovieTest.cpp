/*
 * Runs movie players on a run loop and checks the reason they finish with, the placing and
 * removing of their layer, the release of the pipeline and the silence after a stop. Finish
 * reports are awaited by running the loop after play. The generated tone stands in for a movie
 * where only a short playback is needed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "MediaTestSupport.h"
#include "platform/gtk/GtkMoviePlayer.h"
#include "platform/gtk/GtkMoviePlayerFactory.h"

namespace desktoptest {
namespace {

using Reason = platform::MoviePlayer::FinishReason;

TEST(MediaMovieTest, FinishesWithEndAtTheEndAndWithErrorForFilesThatCannotPlay) {
    MediaFiles files;
    platform::LinuxRunLoop loop;
    platform::GtkMoviePlayerFactory factory(loop);
    std::vector<std::string> layerEvents;
    factory.layers().place = [&](GtkWidget*, const platform::ui::Rect&) { layerEvents.push_back("place"); };
    factory.layers().remove = [&](GtkWidget*) { layerEvents.push_back("remove"); };
    const std::vector<std::pair<std::string, Reason>> cases = {
        {std::string(QUARLO_RESOURCES_DIR) + "/movie/quarlo_opmv.mp4", Reason::PlaybackEnded},
        {files.broken(), Reason::PlaybackError},
        {files.missing(), Reason::PlaybackError},
    };
    for (const auto& [path, expected] : cases) {
        layerEvents.clear();
        auto player = factory.makePlayer(path);
        std::optional<Reason> reason;
        // The handler destroys the player that is calling it, which the player must survive. The
        // reason is stored first, since nothing of the player may be relied on after the reset.
        player->setFinishedHandler([&](Reason r) {
            reason = r;
            player.reset();
        });
        player->setFrame({0, 0, 320, 480});
        player->play();
        // Even a missing file must report through the loop; a report from within play would
        // destroy the player during that call.
        EXPECT_FALSE(reason) << path;
        if (expected == Reason::PlaybackEnded) {
            EXPECT_TRUE(player->isPlaying());
        }
        ASSERT_TRUE(loop.runUntil([&] { return reason.has_value(); }, 20)) << path;
        EXPECT_EQ(*reason, expected) << path;
        EXPECT_EQ(player, nullptr);
        // A file that cannot play still has its layer placed once and removed once.
        EXPECT_EQ(layerEvents, (std::vector<std::string>{"place", "remove"})) << path;
    }
}

TEST(MediaMovieTest, AFinishedMovieLetsGoOfItsPipelineAndPlaysAgain) {
    MediaFiles files;
    platform::LinuxRunLoop loop;
    platform::GtkMoviePlayerFactory factory(loop);
    auto made = factory.makePlayer(files.tone());
    auto& player = static_cast<platform::GtkMoviePlayer&>(*made);
    std::vector<Reason> reasons;
    player.setFinishedHandler([&](Reason r) { reasons.push_back(r); });
    // The pass number doubles as the number of reports expected so far, so a second report for one
    // playback would be noticed.
    for (std::size_t pass = 1; pass <= 2; ++pass) {
        player.play();
        EXPECT_TRUE(player.holdsPipeline());
        ASSERT_TRUE(loop.runUntil([&] { return reasons.size() == pass; }, 20)) << "pass " << pass;
        EXPECT_EQ(reasons.back(), Reason::PlaybackEnded);
        EXPECT_FALSE(player.holdsPipeline()) << "pass " << pass;
        EXPECT_EQ(player.widget(), nullptr) << "the last picture goes with the pipeline";
    }
}

TEST(MediaMovieTest, StoppedMovieDoesNotFinish) {
    MediaFiles files;
    platform::LinuxRunLoop loop;
    platform::GtkMoviePlayerFactory factory(loop);
    auto player = factory.makePlayer(files.tone());
    int finishes = 0;
    player->setFinishedHandler([&](Reason) { ++finishes; });
    player->play();
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // Lets anything still queued by the stopped playback run before the count is checked.
    loop.runUntilIdle(20);
    EXPECT_EQ(finishes, 0);
    // The handler stays set across the stop, and this playback must bring the count to exactly 1.
    player->play();
    ASSERT_TRUE(loop.runUntil([&] { return finishes == 1; }, 20));
}

}  // namespace
}  // namespace desktoptest
