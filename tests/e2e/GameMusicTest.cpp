// The music of the game screen follows the page address through the downloaded keyword lists: the battle
// and album pages switch tracks once they have loaded, their movie pages and the story stop the music
// at once, and the other pages go back to the base track.

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

class GameMusicTest : public GameScreenFixture {};

struct PageMusic {
    const char* path;
    std::vector<std::string> audio;
};

// Where in an "events" answer the audio events fall relative to the page's load start.
std::size_t loadStart(const json& events) {
    const auto& list = events.value("events", json::array());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].value("type", "") == "networkActivityIndicator" && list[i].value("visible", false))
            return i;
    }
    return list.size();
}

std::size_t firstAudio(const json& events) {
    const auto& list = events.value("events", json::array());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].value("type", "") == "audio")
            return i;
    }
    return list.size();
}

TEST_F(GameMusicTest, TracksChangeWithThePageAddress) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    // The title screen's base track goes on playing on the first page.
    const std::vector<PageMusic> pages = {
        {"/battle/top", {"stop quarlo_base.mp3", "play quarlo_battle.mp3"}},
        {"/battle/movie", {"stop quarlo_battle.mp3"}},
        {"/album/menu", {"play quarlo_album.mp3"}},
        {"/album/movie", {"stop quarlo_album.mp3"}},
        {"/mypage/top", {"play quarlo_base.mp3"}},
        {"/album/menu", {"stop quarlo_base.mp3", "play quarlo_album.mp3"}},
        {"/story/play", {"stop quarlo_album.mp3"}},
        {"/story/play", {}},
        {"/shop/top", {"play quarlo_base.mp3"}},
        {"/page/help", {}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        const int before = countRequests(page.path);
        const json answer = navigate(site() + page.path);
        EXPECT_EQ(answer.value("url", ""), site() + page.path);
        EXPECT_EQ(countRequests(page.path), before + 1);
        const json events = driver().command("events");
        EXPECT_EQ(audioActions(events), page.audio) << events.dump();
        for (const auto& played : Answers::events(events, "audio", "action", "play")) {
            EXPECT_EQ(played.value("loops", 0), -1) << "tracks loop until they are stopped";
            EXPECT_EQ(played.value("volume", 0.0), 1.0) << "the stored volume";
        }
        if (page.audio.empty())
            continue;
        // A switch waits for the page; a stop comes as soon as the address is known.
        const bool switches = page.audio.back().rfind("play ", 0) == 0;
        EXPECT_EQ(firstAudio(events) > loadStart(events), switches) << events.dump();
    }
    for (const auto& event : Answers::events(driver().command("events"), "audio"))
        ADD_FAILURE() << "unexpected " << event.dump();
}

// A downloaded keyword list whose no-play line has nothing after ":" holds an empty entry, which no
// address contains: the battle page still gets its track.
TEST_F(GameMusicTest, AnEmptyNoPlayEntryStopsNothing) {
    ASSERT_NO_FATAL_FAILURE(startGame(
        {}, {"--fault",
             "files/appli_downloads/iosapp/settings/battle_music_play_url.txt=text:/battle/\nnobgm:\n"}));
    navigate(site() + "/battle/top");
    EXPECT_EQ(audioActions(driver().command("events")),
              (std::vector<std::string>{"stop quarlo_base.mp3", "play quarlo_battle.mp3"}));
    navigate(site() + "/battle/movie");
    EXPECT_EQ(audioActions(driver().command("events")), std::vector<std::string>{})
        << "no entry of this list stops a battle page";
}

}  // namespace
}  // namespace e2e
