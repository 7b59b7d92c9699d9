#include <array>
#include <cctype>
#include <charconv>
#include <memory>

#include "app/AppDelegate.h"
#include "game/TavrineViewController.h"
#include "media/AudioPlayer.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kNoMatchMarker = "NULL";
// The stored volume and its value when none is stored.
constexpr const char* kBgmVolumeKey = "udBgmVolume";
constexpr const char* kDefaultBgmVolume = "1.0f";

// The leading decimal number of a text as the platform reads it: white space, a sign, digits with an
// optional fraction and exponent; 0 when none leads the text. Words such as "inf" and "nan" read as 0.
float leadingDecimal(const std::string& text) {
    std::size_t at = text.find_first_not_of(" \t\n");
    if (at == std::string::npos)
        return 0;
    const std::size_t start = at;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        return at > from;
    };
    if (text[at] == '+' || text[at] == '-')
        ++at;
    bool any = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        any = digits() || any;
    }
    if (!any)
        return 0;
    const std::size_t mantissaEnd = at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits())
            at = mantissaEnd;
    }
    // from_chars reads the same text in every locale and takes no leading "+".
    const std::size_t from = text[start] == '+' ? start + 1 : start;
    float value = 0;
    std::from_chars(text.data() + from, text.data() + at, value);
    return value;
}

bool contains(const std::string& text, const std::string& entry) {
    return text.find(entry) != std::string::npos;
}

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
        if (contains(url, entry)) {
            changeBGM("", false);
            return;
        }
    }
    if (music_.playBgmName != AudioPlayer::kBaseBgm)
        music_.bgmChange = AudioPlayer::kBaseBgm;
}

// An empty keyword list matches every address; an entry "NULL" ends the walk without a match.
bool TavrineViewController::setChangeBGM(const std::string& url, const std::vector<std::string>& keywordList,
                                         const std::vector<std::string>& noPlayList,
                                         const std::string& trackName) {
    bool matched = keywordList.empty();
    for (const std::string& entry : keywordList) {
        if (entry == kNoMatchMarker)
            return false;
        if (contains(url, entry)) {
            matched = true;
            break;
        }
    }
    if (!matched)
        return false;
    for (const std::string& entry : noPlayList) {
        if (contains(url, entry)) {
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
// Tracks start at the volume handed to the slide menu.
// PENDING(menu): the menu's own volume takes the place of the volume handed to it.
void TavrineViewController::startTrack(const std::string& trackName) {
    for (const auto& [name, player] : players(companions_.appDelegate)) {
        if (trackName == name && player)
            player->audioStartCurrentTimeVolume(false, 0, companions_.menuBgmVolume);
    }
}

// The stored text's leading decimal number: "1.0f" reads as 1, a text without a number as 0.
float TavrineViewController::getBgmVolume() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    auto stored = defaults.stringForKey(kBgmVolumeKey);
    if (!stored) {
        defaults.setString(kBgmVolumeKey, kDefaultBgmVolume);
        defaults.synchronize();
        stored = kDefaultBgmVolume;
    }
    return leadingDecimal(*stored);
}
