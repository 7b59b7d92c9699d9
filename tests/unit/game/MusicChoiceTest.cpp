/*
 * Checks how the game screen picks its background music from the address of a page and how it
 * carries out a switch. checkBgm() compares the address with keyword lists read from files and
 * either notes a track in bgmChange for later or stops the music at once. changeBGM() does the
 * actual switch: it changes the playing track, the chosen name and the pending change together.
 * The stored volume decides whether a chosen track sounds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kBase = AudioPlayer::kBaseBgm;
constexpr const char* kBattle = AudioPlayer::kBattleBgm;
constexpr const char* kAlbum = AudioPlayer::kAlbumBgm;

// One entry per line, matched as a part of the address. "NOPLAY:" marks an exception:
// "/battle/cutin" also contains "/battle/", but there the music stops instead of changing.
constexpr const char* kBattleList = "/battle/\nNOPLAY:/battle/cutin\n";
constexpr const char* kAlbumList = "/album/\nNOPLAY:/album/voice\n";
// A match in this list stops the music, so it needs no "NOPLAY:" entries.
constexpr const char* kStopList = "/story/scene\n/voice/\n";

// One call of checkBgm() with the state before and after it. An empty playBgmName means that
// silence was chosen, and an empty bgmChange that no switch is waiting.
struct MusicCase {
    const char* name;
    const char* battleList;
    const char* url;
    const char* playBgmName;  // the track chosen before; the base track plays in every case
    // Often filled with a track the address does not ask for, to show whether checkBgm() keeps,
    // replaces or clears a switch that is already waiting.
    const char* bgmChange;
    const char* expectedPlayBgmName;
    const char* expectedBgmChange;
    Strings expectedPlaying;
};

// A keyword match moves just bgmChange, so the base track plays on: "/battle/top" gives kBattle as
// pending and {kBase} as playing. If the matched track is already the chosen one, a pending kAlbum
// survives. A stop empties both names and the playing list. An address without a match asks for
// the base track, unless that is already chosen. "NULL" ends a list, whereas a list without
// keywords matches everything.
const MusicCase kMusicCases[] = {
    {"battle keyword", kBattleList, "http://site.example/battle/top", kBase, "", kBase, kBattle, {kBase}},
    {"battle keyword with a no play entry stops at once",
     kBattleList,
     "http://site.example/battle/cutin?id=1",
     kBase,
     kAlbum,
     "",
     "",
     {}},
    {"no play entry while silent changes nothing",
     kBattleList,
     "http://site.example/battle/cutin",
     "",
     kAlbum,
     "",
     kAlbum,
     {kBase}},
    {"same track again keeps the pending change",
     kBattleList,
     "http://site.example/battle/2",
     kBattle,
     kAlbum,
     kBattle,
     kAlbum,
     {kBase}},
    {"album keyword", kBattleList, "http://site.example/album/list", kBase, "", kBase, kAlbum, {kBase}},
    {"album no play entry stops", kBattleList, "http://site.example/album/voice", kBase, "", "", "", {}},
    {"battle claims before album",
     kBattleList,
     "http://site.example/album/battle/",
     kBase,
     "",
     kBase,
     kBattle,
     {kBase}},
    {"stop keyword stops at once",
     kBattleList,
     "http://site.example/story/scene/3",
     kBattle,
     kAlbum,
     "",
     "",
     {}},
    {"ordinary page after silence returns to the base track",
     kBattleList,
     "http://site.example/mypage/top",
     "",
     "",
     "",
     kBase,
     {kBase}},
    {"ordinary page on the base track changes nothing",
     kBattleList,
     "http://site.example/mypage/top",
     kBase,
     kAlbum,
     kBase,
     kAlbum,
     {kBase}},
    {"keyword list beginning with NULL never matches",
     "NULL\n/battle/\n",
     "http://site.example/battle/top",
     kBattle,
     "",
     kBattle,
     kBase,
     {kBase}},
    {"entries after NULL are never tried",
     "/raid/\nNULL\n/battle/\n",
     "http://site.example/battle/top",
     kBase,
     "",
     kBase,
     "",
     {kBase}},
    {"empty keyword list matches every address",
     "NOPLAY:/battle/cutin\n",
     "http://pf.example/ios_app/showApp",
     kBase,
     "",
     kBase,
     kBattle,
     {kBase}},
    {"an empty no play entry matches no address",
     "/battle/\nNOPLAY:\n",
     "http://site.example/battle/top",
     kBase,
     "",
     kBase,
     kBattle,
     {kBase}},
    {"keywords are case sensitive",
     kBattleList,
     "http://site.example/Battle/top",
     kBase,
     "",
     kBase,
     "",
     {kBase}},
};

class MusicChoiceTest : public GameScreenFixture, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicChoiceTest, ChoosesByTheKeywordLists) {
    const MusicCase& c = GetParam();
    writeList("battle_keywords_list.txt", c.battleList);
    writeList("album_keywords_list.txt", kAlbumList);
    writeList("stop_keywords_list.txt", kStopList);
    show();
    ASSERT_EQ(playingTracks(), Strings{kBase});
    // Sets the name without touching the players, which is why the base track is still heard in
    // rows that choose kBattle or silence.
    game->setPlayBgmName(c.playBgmName);
    game->setBgmChange(c.bgmChange);

    game->checkBgm(c.url);

    EXPECT_EQ(game->playBgmName(), c.expectedPlayBgmName);
    EXPECT_EQ(game->bgmChange(), c.expectedBgmChange);
    EXPECT_EQ(playingTracks(), c.expectedPlaying);
}

INSTANTIATE_TEST_SUITE_P(Cases, MusicChoiceTest, ::testing::ValuesIn(kMusicCases),
                         [](const auto& info) { return testName(info.param.name); });

class MusicSwitchTest : public GameScreenFixture {};

TEST_F(MusicSwitchTest, SwitchingStartsTheTrackFromTheStartAndStopsTheOthers) {
    show();
    game->changeBGM(kAlbum, true);
    EXPECT_EQ(playingTracks(), Strings{kAlbum});
    EXPECT_EQ(game->playBgmName(), kAlbum);

    // The track that was stopped must stand at its beginning, not at the place where it was
    // interrupted.
    const auto base = fakes.app().audioTrackFactory().lastRecordFor(trackPath(kBase));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->currentTime, 0);

    game->setBgmChange(kBattle);
    // No player belongs to this name, so the others stop and nothing starts. The name is kept all
    // the same, and the waiting switch to kBattle is dropped.
    game->changeBGM("unknown", false);
    EXPECT_TRUE(playingTracks().empty());
    EXPECT_EQ(game->playBgmName(), "unknown");
    EXPECT_EQ(game->bgmChange(), "");
}

// With the sound switched off the name still follows the page, so the track can start when it comes on.
TEST_F(MusicSwitchTest, VolumeZeroStartsNothingButKeepsTheName) {
    // Stored before the screen is shown, so that even the base track stays silent from the start.
    defaults().setString("udBgmVolume", "0.000000");
    show();
    EXPECT_TRUE(playingTracks().empty());
    game->changeBGM(kBattle, false);
    EXPECT_TRUE(playingTracks().empty());
    EXPECT_EQ(game->playBgmName(), kBattle);
}

TEST_F(MusicSwitchTest, StoredVolumeIsTheLeadingDecimalNumber) {
    // A missing value counts as full volume, but text without a leading number counts as 0.
    // Leading space and trailing characters are ignored: " 0.5abc" gives 0.5, and "+2e0x" is read
    // as 2e0 and gives 2, with no cap at 1.
    const struct {
        std::optional<std::string> stored;
        float volume;
    } cases[] = {
        {std::nullopt, 1.0f}, {"1.0f", 1.0f}, {"0.000000", 0.0f}, {"1.000000", 1.0f}, {" 0.5abc", 0.5f},
        {"abc", 0.0f},        {"nan", 0.0f},  {"+2e0x", 2.0f},    {"", 0.0f},         {".25", 0.25f},
    };
    // One screen serves the whole table, so each call has to read the stored text afresh and not a
    // remembered volume.
    auto screen = makeScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        if (c.stored)
            defaults().setString("udBgmVolume", *c.stored);
        else
            defaults().removeObjectForKey("udBgmVolume");
        EXPECT_FLOAT_EQ(screen->getBgmVolume(), c.volume);
    }
    defaults().removeObjectForKey("udBgmVolume");
    // Called for its side effect: reading a missing volume also writes the default back, as the
    // text "1.0f".
    screen->getBgmVolume();
    EXPECT_EQ(defaults().stringForKey("udBgmVolume"), "1.0f");
}

}  // namespace
}  // namespace game_test
