// Downloaded setting lists: the download screen's check of a received list
// (MaterialDLViewController::firstLine and isDownloadError) and the game screen's readers of the six
// lists (TavrineViewController::loadDownloadFile). The input's first byte chooses the list that the rest
// of the input becomes; the other lists are the app's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/TavrineViewController.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "title/MaterialDLViewController.h"

namespace {

constexpr std::array<const char*, 6> kLists{
    "settings_list.txt",      "battle_keywords_list.txt",    "album_keywords_list.txt",
    "stop_keywords_list.txt", "local_push_message_list.txt", "footer_pattern_list.txt",
};

bool holdsLineBreak(const std::string& text) {
    return text.find_first_of("\n\r") != std::string::npos;
}

void checkFirstLine(const std::string& text) {
    const auto line = MaterialDLViewController::firstLine(text);
    if (!line)
        return;
    fuzz::expect(!line->empty(), "a first line is never empty");
    fuzz::expect(!holdsLineBreak(*line), "a first line ends at its line break");
}

// Lines of a list are single lines, whatever line breaks the text uses.
void checkKeywords(const std::vector<std::string>& keywords) {
    for (const auto& keyword : keywords)
        fuzz::expect(!holdsLineBreak(keyword), "a keyword is one line of its list");
}

void checkLists(const TavrineViewController::SettingLists& lists) {
    for (const auto* keywords : {&lists.battleKeywordList, &lists.nonBattlePlayList, &lists.albumKeywordList,
                                 &lists.nonAlbumPlayList, &lists.stopKeywordList})
        checkKeywords(*keywords);
    for (const auto& [section, patterns] : lists.footerPattern)
        checkKeywords(patterns);
}

// A plain write: the system's own writes are durable, and syncing six files per input would slow the
// fuzzer several times over without testing anything more.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

// Every list starts as the app's own, as after a first run, and the chosen list holds the text.
std::string placeLists(std::size_t choice, const std::string& text) {
    const std::string folder = TavrineViewController::downloadsDirectory();
    platform::Files::makeDirectories(folder);
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        if (i == choice)
            continue;
        const auto resource = platform::current().bundle->pathForResource(kLists[i], "");
        const auto bytes = resource ? platform::Files::read(*resource) : std::nullopt;
        fuzz::expect(bytes && writeFile(folder + "/" + kLists[i], *bytes),
                     "the app's own list can be placed");
    }
    const std::string path = folder + "/" + kLists[choice];
    fuzz::expect(writeFile(path, text), "the list can be written");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [choice, text] = fuzz::choiceAndText(fuzz::bytesOf(data, size), kLists.size());
    checkFirstLine(text);

    platform::fake::FakePlatform fakes(fuzz::platformOptions());
    MaterialDLViewController::isDownloadError(placeLists(choice, text));

    auto screen = std::make_unique<TavrineViewController>();
    screen->loadDownloadFile();
    checkLists(screen->settingLists());
    return 0;
}
