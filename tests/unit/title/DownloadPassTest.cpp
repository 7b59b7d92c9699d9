/*
 * Runs whole download passes from a table: each case sets the stored versions and the folder,
 * gives the servers' answers, and states what must be requested, stored, moved and shown. One
 * parameterized test plays every case through the same steps. The helpers above the table build
 * the expected results that many cases share, and single cases change copies of them.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/WebAccessUtil.h"
#include "platform/ui/ProgressView.h"
#include "unit/title/DownloadTestFixture.h"

using namespace download_test;

namespace {

// In the order the files are requested, which the cases compare exactly. Entry i here becomes
// entry i of kAllLists, so the two tables must keep the same order.
const std::vector<std::string> kAllDownloads = {
    "settings.txt",       "battle_music_play_url.txt", "album_music_play_url.txt",
    "music_stop_url.txt", "local_push_message.txt",    "footer_pattern_url.txt"};
const std::vector<std::string> kAllLists = {"settings_list.txt",           "battle_keywords_list.txt",
                                            "album_keywords_list.txt",     "stop_keywords_list.txt",
                                            "local_push_message_list.txt", "footer_pattern_list.txt"};

// Each file's text names the file itself, so a list that ended up under another name would be
// noticed. The names in except are left out, as if that list had never been downloaded.
std::map<std::string, std::string> oldLists(const std::vector<std::string>& except = {}) {
    std::map<std::string, std::string> files;
    for (const auto& name : kAllLists)
        if (std::find(except.begin(), except.end(), name) == except.end())
            files[name] = "old=" + name + "\n";
    return files;
}

using Expected = std::map<std::string, std::optional<std::string>>;

// What one pass finds, what the servers answer, and what the folder, the stored versions and the
// screen show afterwards.
struct PassCase {
    // Also becomes the end of the GoogleTest name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    Dictionary stored;
    std::map<std::string, std::string> folder;
    // Raw text and not a dictionary, so that a case can also answer with something that is not
    // JSON.
    std::string versionAnswer;
    // Only the unusual replies. A file not named here is expected to arrive as its validList()
    // text.
    std::map<std::string, std::optional<std::string>> bodies;
    std::vector<std::string> downloaded;
    // In both maps an empty optional demands that the key or file is absent, which is different
    // from not listing it.
    Expected storedAfter;  // keys not listed are not checked
    Expected folderAfter;  // files not listed are not checked
    // Half a second when there was nothing to do, and one second in every case where the overall
    // version differs or files are fetched.
    double titleDelay;
    // The bar also appears when only the overall version changed, and then stays at 0 because no
    // file is fetched.
    bool progressShown;
    double progress;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.name;
}

Expected allStored(const std::string& value) {
    Expected expected;
    for (const auto& key : versionKeys())
        expected[key] = value;
    return expected;
}

// A finished download is moved and not copied: settings_list.txt holds what settings.txt brought,
// and settings.txt itself is gone.
Expected listsReplaced() {
    Expected expected;
    for (std::size_t i = 0; i < kAllLists.size(); ++i) {
        expected[kAllLists[i]] = validList(kAllDownloads[i]);
        expected[kAllDownloads[i]] = std::nullopt;
    }
    return expected;
}

// Covers the list names only; a case that leaves downloads lying in the folder adds them itself.
Expected oldListsKept() {
    Expected expected;
    for (const auto& [name, text] : oldLists())
        expected[name] = text;
    return expected;
}

const char* const kFooterKey = "footerbar_conf_file_version";
const char* const kAlbumKey = "album_bgm_conf_file_version";
const char* const kOverallKey = "download_file_version";

// The cases fix how files are chosen. With equal overall versions nothing is fetched, unless a
// list is missing, empty or unreadable, and then all six are. With different ones only files whose
// own version differs are fetched, and a missing list does not matter: OnlyTheFooterChanged starts
// without settings_list.txt and ends without it. An empty stored overall version, or an answer
// without versions, chooses all.
std::vector<PassCase> passCases() {
    // Serves as stored state and as answer, so a case only states what differs. The cases also fix
    // how a pass ends: one HTML page among its files holds back every move and every version, and
    // the downloads stay under their own names. After a good pass, leftovers from earlier ones are
    // moved too, unless they are error pages.
    const Dictionary ones = everyVersion("1");
    // An answer that lacks one key: the stored "1" against nothing counts as a change, so the
    // album file is fetched, and afterwards the stored key is removed as well.
    Dictionary withoutAlbum = with(ones, {{kOverallKey, "2"}});
    withoutAlbum.erase(kAlbumKey);
    return {
        {"FirstRunDownloadsAndReplacesEverything",
         {},
         {},
         toJson(ones),
         {},
         kAllDownloads,
         allStored("1"),
         listsReplaced(),
         1.0,
         true,
         1.0},
        {"NothingChangedDownloadsNothing",
         ones,
         oldLists(),
         toJson(ones),
         {},
         {},
         allStored("1"),
         oldListsKept(),
         0.5,
         false,
         0.0},
        {"UnchangedButAListMissingDownloadsAll",
         ones,
         oldLists({"footer_pattern_list.txt"}),
         toJson(ones),
         {},
         kAllDownloads,
         allStored("1"),
         listsReplaced(),
         1.0,
         true,
         1.0},
        // A list a download could not have put in place counts as missing.
        {"UnchangedButAListDamagedDownloadsAll",
         ones,
         with(oldLists(), {{"settings_list.txt", "\xff\xfe garbage"}}),
         toJson(ones),
         {},
         kAllDownloads,
         allStored("1"),
         listsReplaced(),
         1.0,
         true,
         1.0},
        {"UnchangedButAListEmptyDownloadsAll",
         ones,
         with(oldLists(), {{"stop_keywords_list.txt", ""}}),
         toJson(ones),
         {},
         kAllDownloads,
         allStored("1"),
         listsReplaced(),
         1.0,
         true,
         1.0},
        {"OverallChangedAloneStoresAndEndsAtOnce",
         ones,
         oldLists(),
         toJson(with(ones, {{kOverallKey, "2"}})),
         {},
         {},
         with(allStored("1"), {{kOverallKey, "2"}}),
         oldListsKept(),
         1.0,
         true,
         0.0},
        {"OnlyTheFooterChanged",
         ones,
         oldLists({"settings_list.txt"}),
         toJson(with(ones, {{kOverallKey, "2"}, {kFooterKey, "2"}})),
         {},
         {"footer_pattern_url.txt"},
         with(allStored("1"), {{kOverallKey, "2"}, {kFooterKey, "2"}}),
         {{"footer_pattern_list.txt", validList("footer_pattern_url.txt")},
          {"footer_pattern_url.txt", std::nullopt},
          {"settings_list.txt", std::nullopt},
          {"battle_keywords_list.txt", "old=battle_keywords_list.txt\n"}},
         1.0,
         true,
         1.0},
        {"AnErrorPageStoresAndReplacesNothing",
         ones,
         oldLists(),
         toJson(with(
             ones, {{kOverallKey, "2"}, {kFooterKey, "2"}, {kAlbumKey, "2"}, {"setting_file_version", "2"}})),
         {{"album_music_play_url.txt", "<!DOCTYPE html>\n<html></html>"}},
         {"settings.txt", "album_music_play_url.txt", "footer_pattern_url.txt"},
         allStored("1"),
         with(oldListsKept(), {{"settings.txt", validList("settings.txt")},
                               {"album_music_play_url.txt", "<!DOCTYPE html>\n<html></html>"},
                               {"footer_pattern_url.txt", validList("footer_pattern_url.txt")}}),
         1.0,
         true,
         1.0},
        {"ALeftoverDownloadReplacesItsListAtTheNextSuccess",
         ones,
         with(oldLists(), {{"settings.txt", "left=over\n"}}),
         toJson(with(ones, {{kOverallKey, "2"}, {kFooterKey, "2"}})),
         {},
         {"footer_pattern_url.txt"},
         with(allStored("1"), {{kOverallKey, "2"}, {kFooterKey, "2"}}),
         {{"settings_list.txt", "left=over\n"}, {"settings.txt", std::nullopt}},
         1.0,
         true,
         1.0},
        // A leftover error page is checked like the pass's own files: it never becomes a list, and it
        // does not hold back the lists of the pass.
        {"ALeftoverErrorPageIsNotMoved",
         ones,
         with(oldLists(), {{"settings.txt", "  <html>\n"}}),
         toJson(with(ones, {{kOverallKey, "2"}, {kFooterKey, "2"}})),
         {},
         {"footer_pattern_url.txt"},
         with(allStored("1"), {{kOverallKey, "2"}, {kFooterKey, "2"}}),
         {{"settings_list.txt", "old=settings_list.txt\n"},
          {"settings.txt", "  <html>\n"},
          {"footer_pattern_list.txt", validList("footer_pattern_url.txt")}},
         1.0,
         true,
         1.0},
        {"AMissingVersionKeyIsChosenAndStaysAbsent",
         ones,
         oldLists(),
         toJson(withoutAlbum),
         {},
         {"album_music_play_url.txt"},
         with(allStored("1"), {{kOverallKey, "2"}, {kAlbumKey, std::nullopt}}),
         {{"album_keywords_list.txt", validList("album_music_play_url.txt")}},
         1.0,
         true,
         1.0},
        {"AnEmptyStoredOverallVersionChoosesAll",
         with(ones, {{kOverallKey, ""}}),
         oldLists(),
         toJson(ones),
         {},
         kAllDownloads,
         allStored("1"),
         listsReplaced(),
         1.0,
         true,
         1.0},
        // Text that is not JSON reads as an answer without versions: everything is fetched and, after a
        // good pass, no version is kept.
        {"AnAnswerThatIsNotJsonChoosesAll",
         ones,
         oldLists(),
         "<html>busy</html>",
         {},
         kAllDownloads,
         Expected{{kOverallKey, std::nullopt}, {kFooterKey, std::nullopt}},
         listsReplaced(),
         1.0,
         true,
         1.0},
    };
}

class DownloadPassTest : public DownloadTestFixture, public ::testing::WithParamInterface<PassCase> {};

}  // namespace

// Versions and folder have to be in place before start(), since the pass chooses its files by
// them. The stored values and files are checked before any time is advanced, so storing and moving
// must be finished by the time the last file has been served and not when the title appears.
TEST_P(DownloadPassTest, DownloadsStoresMovesAndGoesOnToTheTitle) {
    const PassCase& c = GetParam();
    storeVersions(c.stored);
    for (const auto& [name, bytes] : c.folder)
        putFile(name, bytes);
    start();
    answerVersions(c.versionAnswer);
    // Compares names and order, so an extra, missing or repeated request fails the case.
    EXPECT_EQ(serveFiles(c.bodies), c.downloaded);
    for (const auto& [key, value] : c.storedAfter)
        EXPECT_EQ(defaults().stringForKey(key), value) << key;
    for (const auto& [name, text] : c.folderAfter)
        EXPECT_EQ(fileText(name), text) << name;
    platform::ui::ProgressView* progress = screen().dlProgressView();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->alpha(), c.progressShown ? 1.0 : 0.0);
    // Counts files that arrived and not files accepted: the pass with the error page also ends at
    // 1.0.
    EXPECT_FLOAT_EQ(progress->progress(), c.progress);
    // Comes last because it moves the fake time on, and the screen checked above gives way to the
    // title.
    expectTitleAfter(c.titleDelay);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadPassTest, ::testing::ValuesIn(passCases()),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                             // Replaces the running number GoogleTest would use, so a failure ends
                             // in a name such as /OnlyTheFooterChanged and can be filtered by it.
                             return std::string(info.param.name);
                         });
