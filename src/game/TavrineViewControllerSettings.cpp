/*
 * Fills settings_ from the text lists in the downloads folder. loadDownloadFile runs a loader for
 * each kind of list, and the loaders get their text from setFileData, which puts the bundled copy
 * in place when the folder has none, and take it line by line. Tables tie a list name or key
 * prefix to the settings_ member it fills, so a new destination of the same kind needs a new row
 * rather than a new branch. Keyword lists are divided at ":", the others at "=".
 */
#include <array>
#include <cstddef>
#include <utility>

#include "game/TavrineViewController.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "title/MaterialDLViewController.h"

namespace {

using Lists = TavrineViewController::SettingLists;

// The six list names.
constexpr const char* kSettingsList = "settings_list.txt";
constexpr const char* kBattleKeywordsList = "battle_keywords_list.txt";
constexpr const char* kAlbumKeywordsList = "album_keywords_list.txt";
constexpr const char* kStopKeywordsList = "stop_keywords_list.txt";
constexpr const char* kLocalPushMessageList = "local_push_message_list.txt";
constexpr const char* kFooterPatternList = "footer_pattern_list.txt";
constexpr const char* kLocalPushKey = "LOCAL_PUSH";

// Where the two arrays of each keyword list go; a null member discards that array.
struct KeywordListFields {
    // The name is both the file to read and the key by which setBGMSettigList finds this row
    // again.
    const char* listName;
    // Takes the lines that hold no ":", whole.
    std::vector<std::string> Lists::*first;
    std::vector<std::string> Lists::*second;
};

constexpr std::array<KeywordListFields, 3> kKeywordLists{{
    {kBattleKeywordsList, &Lists::battleKeywordList, &Lists::nonBattlePlayList},
    {kAlbumKeywordsList, &Lists::albumKeywordList, &Lists::nonAlbumPlayList},
    {kStopKeywordsList, &Lists::stopKeywordList, nullptr},
}};

struct MessagePrefix {
    const char* prefix;
    StringDictionary Lists::*dictionary;
};

// Tested in this order; the first prefix a key begins with picks the dictionary.
constexpr std::array<MessagePrefix, 6> kMessagePrefixes{{
    {"HEROIN_DEFAULT_NAME", &Lists::defaultHeroinName},
    {"ORIGINAL_STAMINA_RECOVERY", &Lists::originalStaminaRecovery},
    {"FES_STAMINA_RECOVERY", &Lists::fesStaminaRecovery},
    {"NORMAL_END_CLEAR", &Lists::normalEndclear},
    {"HAPPY_END_CLEAR", &Lists::happyEndclear},
    {"BIRTHDAY", &Lists::birthday},
}};

// A section name is both the prefix looked for in a key and the key that footerPattern stores the
// value under. No name here begins another, so a line can match only one section.
constexpr std::array<const char*, 9> kFooterSections{"MYPAGE", "CLOSET", "ROOM",    "SALON",     "SHOP",
                                                     "MATE",   "BBS",    "RANKING", "COLLECTION"};

// The list's lines; a list without text has none.
std::vector<std::string> scanLines(const std::optional<std::string>& text) {
    return text ? platform::Text::scanLines(*text) : std::vector<std::string>{};
}

// The key, and the value when the line splits into exactly two pieces at "=".
std::pair<std::string, std::optional<std::string>> splitKeyValue(const std::string& line) {
    // "LOCAL_PUSH=1" gives the key "LOCAL_PUSH" and the value "1"; "A=" gives an empty value,
    // which still counts as a value.
    const std::size_t first = line.find('=');
    if (first == std::string::npos)
        return {line, std::nullopt};
    std::string key = line.substr(0, first);
    // "A=B=C" comes back as the key "A" without a value, so a value can never contain "=".
    if (line.find('=', first + 1) != std::string::npos)
        return {std::move(key), std::nullopt};
    return {std::move(key), line.substr(first + 1)};
}

}  // namespace

// The folder the download screen keeps the lists in.
std::string TavrineViewController::downloadsDirectory() {
    return MaterialDLViewController::downloadsDirectory();
}

// Can run again on the same screen: keyword arrays, message dictionaries and footer patterns are
// replaced, not added to.
void TavrineViewController::loadDownloadFile() {
    loadSettingFile(kSettingsList);
    for (const KeywordListFields& list : kKeywordLists)
        loadBGMSettingFile(list.listName);
    loadLocalPushMessageFile();
    loadFooterPatternFile();
}

// A list missing from the downloads folder is first copied there from the resources, and stays until a
// download replaces it. Failures to make the folder or the copy leave the list without text.
std::optional<std::string> TavrineViewController::setFileData(const std::string& listName) {
    const std::string folder = downloadsDirectory();
    platform::Files::makeDirectories(folder);
    const std::string path = folder + "/" + listName;
    if (!platform::Files::readStored(path)) {
        const platform::Bundle* bundle = platform::current().bundle;
        const auto resource = bundle ? bundle->pathForResource(listName, "") : std::nullopt;
        if (const auto bytes = resource ? platform::Files::read(*resource) : std::nullopt)
            platform::Files::writeAtomically(path, *bytes, 0644);
    }
    // Reading the path again lets a fresh copy and a file already there take the same way out. One
    // invalid UTF-8 sequence makes the whole list count as having no text.
    auto text = platform::Files::read(path);
    if (!text || !platform::Text::isValidUtf8(*text))
        return std::nullopt;
    return text;
}

void TavrineViewController::loadSettingFile(const std::string& listName) {
    for (const std::string& line : scanLines(setFileData(listName))) {
        auto [key, value] = splitKeyValue(line);
        // The last such line wins, and one without exactly one "=" clears the setting. When no
        // line has this key, the earlier setting stays.
        if (key == kLocalPushKey)
            settings_.localPushSetting = std::move(value);
    }
}

void TavrineViewController::loadBGMSettingFile(const std::string& listName) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (const std::string& line : scanLines(setFileData(listName))) {
        // Only the first colon divides: "a:b:c" adds "b:c" to the second array, and the "a" is
        // dropped.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            first.push_back(line);
        else
            second.push_back(line.substr(colon + 1));
    }
    // Reached even when the list has no text, so the old keywords then give way to empty arrays.
    setBGMSettigList(listName, std::move(first), std::move(second));
}

void TavrineViewController::setBGMSettigList(const std::string& listName, std::vector<std::string> first,
                                             std::vector<std::string> second) {
    for (const KeywordListFields& list : kKeywordLists) {
        if (listName != list.listName)
            continue;
        settings_.*list.first = std::move(first);
        if (list.second)
            settings_.*list.second = std::move(second);
        return;
    }
}

void TavrineViewController::loadLocalPushMessageFile() {
    // Emptied before reading, so messages gone from the list do not survive a reload.
    for (const MessagePrefix& entry : kMessagePrefixes)
        settings_.*entry.dictionary = StringDictionary{};
    for (const std::string& line : scanLines(setFileData(kLocalPushMessageList))) {
        const auto [key, value] = splitKeyValue(line);
        for (const MessagePrefix& entry : kMessagePrefixes) {
            if (!platform::Text::beginsWith(key, entry.prefix))
                continue;
            if (value)
                setLocalPushMessageWithMessageWithContainerWithBaseKey(
                    key, *value, settings_.*entry.dictionary, entry.prefix);
            // The key's prefix has been found, so the search ends even if the line had no value to
            // store.
            break;
        }
    }
}

// Removes the prefix wherever it occurs in the key and stores the text under what is left:
// "BIRTHDAY12" with the prefix "BIRTHDAY" gives "12".
void TavrineViewController::setLocalPushMessageWithMessageWithContainerWithBaseKey(
    const std::string& key, const std::string& text, StringDictionary& dictionary,
    const std::string& prefix) {
    std::string id;
    for (std::size_t at = 0; at < key.size();) {
        // An empty prefix would match at every position without moving forward, and the loop would
        // never end.
        if (!prefix.empty() && key.compare(at, prefix.size(), prefix) == 0) {
            at += prefix.size();
        } else {
            id.push_back(key[at]);
            ++at;
        }
    }
    // The bare key "BIRTHDAY" is stored under "0", the same place as "BIRTHDAY0"; the later line
    // replaces the earlier one.
    dictionary[id.empty() ? "0" : id] = text;
}

void TavrineViewController::loadFooterPatternFile() {
    settings_.footerPattern.clear();
    for (const std::string& line : scanLines(setFileData(kFooterPatternList)))
        setFooterPatternFor(line);
}

// Values of one section pile up in the order of the lines: "SHOP1=a" and then "SHOP2=b" leave "a",
// "b" under "SHOP". Lines of no known section are passed over.
void TavrineViewController::setFooterPatternFor(const std::string& line) {
    auto [key, value] = splitKeyValue(line);
    if (!value)
        return;
    for (const char* section : kFooterSections) {
        if (platform::Text::beginsWith(key, section)) {
            settings_.footerPattern[section].push_back(std::move(*value));
            return;
        }
    }
}
