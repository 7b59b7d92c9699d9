#include <array>
#include <memory>

#include "app/AppDelegate.h"
#include "common/UserDefaultsKeys.h"
#include "game/TavrineMenuViewController.h"
#include "game/TavrineViewController.h"
#include "media/AudioPlayer.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kNoMatchMarker = "NULL";
// The stored volume and its value when none is stored.
constexpr const char* kDefaultBgmVolume = "1.0f";

// The three players of the application delegate with the track each plays.
std::array<std::pair<const char*, std::shared_ptr<AudioPlayer>>, 3> players(const AppDelegate* delegate) {
    if (!delegate)
        return {{{AudioPlayer::kBaseBgm, nullptr},
                 {AudioPlayer::kBattleBgm, nullptr},
                 {AudioPlayer::kAlbumBgm, nullptr}}};
    return {{{AudioPlayer::kBaseBgm, delegate->apBaseBgm()},
             {AudioPlayer::kBattleBgm, delegate->apBattleBgm()},
             {AudioPlayer::kAlbumBgm, delegate->apAlbumBgm()}}};
}

}  // namespace

// A matched category ends the choice; only an address that no category claims reaches the stop list and
// the return to the base track.
void TavrineViewController::checkBgm(const std::string& url) {
    if (setChangeBGM(url, settings_.battleKeywordList, settings_.nonBattlePlayList, AudioPlayer::kBattleBgm))
        return;
    if (setChangeBGM(url, settings_.albumKeywordList, settings_.nonAlbumPlayList, AudioPlayer::kAlbumBgm))
        return;
    for (const std::string& entry : settings_.stopKeywordList) {
        if (platform::Text::contains(url, entry)) {
            changeBGM("", false);
            return;
        }
    }
    if (music_.playBgmName != AudioPlayer::kBaseBgm)
        music_.bgmChange = AudioPlayer::kBaseBgm;
}

// An empty keyword list matches every address, an empty entry none; an entry "NULL" ends the walk
// without a match.
bool TavrineViewController::setChangeBGM(const std::string& url, const std::vector<std::string>& keywordList,
                                         const std::vector<std::string>& noPlayList,
                                         const std::string& trackName) {
    bool matched = keywordList.empty();
    for (const std::string& entry : keywordList) {
        if (entry == kNoMatchMarker)
            return false;
        if (platform::Text::contains(url, entry)) {
            matched = true;
            break;
        }
    }
    if (!matched)
        return false;
    for (const std::string& entry : noPlayList) {
        if (platform::Text::contains(url, entry)) {
            if (!music_.playBgmName.empty())
                changeBGM("", false);
            return true;
        }
    }
    if (music_.playBgmName != trackName)
        music_.bgmChange = trackName;
    return true;
}

void TavrineViewController::changeBGM(std::string trackName, bool flag) {
    stopAllMusic();
    music_.playBgmName = trackName;
    startTrack(trackName);
    music_.bgmChange = "";
}

void TavrineViewController::stopAllMusic() {
    for (const auto& [name, player] : players(companions_.appDelegate))
        if (player)
            player->audioStop(false, false);
}

// A name other than the three tracks, "" included, leaves the music off; a volume of 0 starts nothing.
// Tracks start at the slide menu's volume, which its sound switch sets.
void TavrineViewController::startTrack(const std::string& trackName) {
    const float volume = companions_.menuView ? companions_.menuView->bgmVolume() : 1.0f;
    for (const auto& [name, player] : players(companions_.appDelegate)) {
        if (trackName == name && player)
            player->audioStartCurrentTimeVolume(false, 0, volume);
    }
}

// The stored text's leading decimal number: "1.0f" reads as 1, a text without a number as 0.
float TavrineViewController::getBgmVolume() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    auto stored = defaults.stringForKey(UserDefaultsKeys::kBgmVolume);
    if (!stored) {
        defaults.setString(UserDefaultsKeys::kBgmVolume, kDefaultBgmVolume);
        defaults.synchronize();
        stored = kDefaultBgmVolume;
    }
    return platform::Text::leadingDecimal(*stored);
}
