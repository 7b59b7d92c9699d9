// Every file the app keeps, damaged in turn after a first launch and game start: garbage, empty, cut to
// half, of another kind, a folder in its place. The next two launches must each reach the game as the same
// player, with one device identifier that is never empty, and leave the file usable again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "CrashSupport.h"
#include "platform/Files.h"

namespace crash {
namespace {

// What a healthy file of each kind holds.
enum class Kind { JsonObject, JsonArray, JsonLines, Sqlite, Text };

// OtherKind is not used for every Kind: allCases leaves it out for Text and JsonLines.
enum class Damage { Garbage, Empty, Half, OtherKind, Folder };

// The path points to a string literal, so the copies held in each Case stay valid for the whole
// run.
struct StoredFile {
    const char* path;  // below the phone's folder
    Kind kind;
};

// A path added here is joined to the phone's folder with a slash and gets its cases from allCases.
// The test compares the identifier file's path as literal text, so that entry and the comparison
// must change together.
const StoredFile kStoredFiles[] = {
    {"ids/DeviceIds.json", Kind::JsonObject},
    {"data/Library/Preferences/UserDefaults.json", Kind::JsonObject},
    {"data/Library/Preferences/Cookies.sqlite", Kind::Sqlite},
    {"data/Library/Preferences/CookieOrder.json", Kind::JsonArray},
    {"data/Library/Preferences/local-notifications.json", Kind::JsonArray},
    {"data/Library/Preferences/tracking.jsonl", Kind::JsonLines},
    {"data/Documents/UserInfoModel.sqlite", Kind::Sqlite},
    {"data/Library/Caches/downloads/album_keywords_list.txt", Kind::Text},
    {"data/Library/Caches/downloads/battle_keywords_list.txt", Kind::Text},
    {"data/Library/Caches/downloads/footer_pattern_list.txt", Kind::Text},
    {"data/Library/Caches/downloads/local_push_message_list.txt", Kind::Text},
    {"data/Library/Caches/downloads/settings_list.txt", Kind::Text},
    {"data/Library/Caches/downloads/stop_keywords_list.txt", Kind::Text},
};

// These words end up in the test names, so they must differ from one another.
const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Garbage:
            return "garbage";
        case Damage::Empty:
            return "empty";
        case Damage::Half:
            return "half";
        case Damage::OtherKind:
            return "other_kind";
        case Damage::Folder:
            return "folder";
    }
    return "";
}

// A missing file reads as "", the same as an empty one; callers that must tell them apart check
// for existence first.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next launch starts.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The damage done to the file as a first run left it (a file the run did not write is damaged all the
// same). For a store, "of another kind" is the store cut to its first page, whose header is sound.
void damage(const std::string& path, Kind kind, Damage damage) {
    // The first run may not have made this file or even its folder, and a stream does not create
    // missing folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Read before the switch, as every branch overwrites the path. For a file that was not there
    // this is "", so Half and the store's OtherKind then leave an empty file.
    const std::string before = fileText(path);
    std::error_code ignored;
    switch (damage) {
        case Damage::Garbage:
            // The explicit length is needed because the literal begins with a zero byte, at which
            // a plain C string would end. The byte 0xff never occurs in UTF-8, so the result fails
            // the Text check as well as the JSON ones.
            writeFile(path,
                      std::string("\x00\xff\xfe garbage \x01\x02\x03 {[\"", 18) + std::string(64, '\x9c'));
            break;
        case Damage::Empty:
            writeFile(path, "");
            break;
        case Damage::Half:
            // The division rounds down: 5 bytes leave 2, and a single byte leaves an empty file.
            writeFile(path, before.substr(0, before.size() / 2));
            break;
        case Damage::OtherKind:
            // The JSON replacements parse without error but have the wrong top-level type, so only
            // a check of the type can notice them. A store of 12288 bytes keeps its first 4096; a
            // shorter one is kept whole.
            if (kind == Kind::Sqlite)
                writeFile(path, before.substr(0, std::min<std::size_t>(before.size(), 4096)));
            else
                writeFile(path,
                          kind == Kind::JsonObject ? "[\"not\", \"an object\"]" : "{\"not\": \"a list\"}");
            break;
        case Damage::Folder:
            // The file has to go first, since a folder cannot be created below a regular file. The
            // file put inside keeps the folder from being empty, so a removal that takes only
            // empty folders cannot clear the path.
            std::filesystem::remove_all(path, ignored);
            std::filesystem::create_directories(path + "/inside");
            writeFile(path + "/inside/file", "x");
            break;
    }
}

// Opens read-only, so the check neither creates nor repairs the store it judges.
bool sqliteIsSound(const std::string& path) {
    sqlite3* db = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        // SQLite reads the file lazily, so opening garbage can still succeed and the damage shows
        // only here. A sound store answers quick_check with the single row "ok"; otherwise the
        // rows describe problems, and the first is enough to refuse it.
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            sound = text && std::string(text) == "ok";
        }
        // The column text belongs to the statement and is compared before this. Finalizing a null
        // statement does nothing.
        sqlite3_finalize(check);
    }
    // Closing comes after finalizing, because an open statement would make the close fail. It also
    // runs after a failed open, which can still leave a handle to free.
    sqlite3_close(db);
    return sound;
}

// The file after the launches: missing (the app makes it when it needs it) or usable again.
std::string usability(const std::string& path, Kind kind) {
    // An empty answer means usable; any other text is the reason, which the failed comparison in
    // the test prints.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return "";
    // A folder still standing in the file's place is caught here, before anything tries to read
    // it.
    if (!std::filesystem::is_regular_file(path, error))
        return "it is not a file";
    const std::string text = fileText(path);
    switch (kind) {
        case Kind::JsonObject:
            // With exceptions off, broken or empty text parses to a discarded value, which is no
            // object, so it gives the message instead of throwing.
            return nlohmann::json::parse(text, nullptr, false).is_object() ? "" : "it is no JSON object";
        case Kind::JsonArray:
            return nlohmann::json::parse(text, nullptr, false).is_array() ? "" : "it is no JSON array";
        case Kind::JsonLines: {
            // Only the last line has to parse, so damaged lines before it are accepted. In
            // {"a":1}, newline, {"b":2}, newline, end is 14 and start is 7, so the last line
            // begins at 8; its trailing newline is whitespace to the parser. Text of nothing but
            // newlines yields "" and fails.
            const auto end = text.find_last_not_of('\n');
            const auto start = text.rfind('\n', end);
            const std::string last =
                end == std::string::npos ? "" : text.substr(start == std::string::npos ? 0 : start + 1);
            return nlohmann::json::parse(last, nullptr, false).is_object() ? "" : "its last line is no JSON";
        }
        case Kind::Sqlite:
            return sqliteIsSound(path) ? "" : "the store is not sound";
        case Kind::Text:
            // Given a length, the check also refuses zero bytes within the text; an empty file
            // passes.
            return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? ""
                                                                                           : "no UTF-8 text";
    }
    return "";
}

struct Case {
    StoredFile file;
    Damage damage;
};

// gtest prints a case in the names of its tests; its own name says everything.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file.path << " " << damageName(c.damage);
}

// 13 files with 5 damages make 65 pairs, less 6 for Text and 1 for JsonLines: 58 cases. The JSON
// written for OtherKind would be valid UTF-8 text and a valid JSON line, so it would not damage
// those two kinds.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const auto& file : kStoredFiles)
        for (const Damage damage :
             {Damage::Garbage, Damage::Empty, Damage::Half, Damage::OtherKind, Damage::Folder})
            if (!(file.kind == Kind::Text && damage == Damage::OtherKind) &&
                !(file.kind == Kind::JsonLines && damage == Damage::OtherKind))
                cases.push_back({file, damage});
    return cases;
}

// gtest accepts only letters, digits and underscores here, and the names must be unique:
// UserDefaults.json cut to half becomes UserDefaults_json_half. The folders are dropped, so two
// stored files must not share a file name.
std::string caseName(const Case& c) {
    std::string name = std::filesystem::path(c.file.path).filename().string() + "_" + damageName(c.damage);
    for (char& ch : name)
        if (!g_ascii_isalnum(ch))
            ch = '_';
    return name;
}

using DamagedFilesTest = ServerTest<Case>;

// The identifier and player are noted before the damage, which may hit the identifier file itself.
// Both launches then run before anything is judged, so the second one starts from whatever the
// first left behind.
TEST_P(DamagedFilesTest, TheNextLaunchesReachTheGameAsThePlayerAndTheFileHeals) {
    const Case& c = GetParam();
    Phone phone;
    const auto first = runFirstLaunchAndGameStart(server(), phone, std::nullopt);
    ASSERT_EQ(first.exitStatus, 0);
    const std::string deviceId = phone.deviceId();
    ASSERT_FALSE(deviceId.empty());
    const std::string player = guestUidOfDevice(deviceId);
    const std::string path = phone.folder() + "/" + c.file.path;
    damage(path, c.file.kind, c.damage);

    const Launch damaged = launchToGame(server(), phone);
    const Launch after = launchToGame(server(), phone);
    EXPECT_EQ(damaged.exitStatus, 0);
    EXPECT_EQ(after.exitStatus, 0);
    EXPECT_TRUE(damaged.reached) << "the launch after the damage did not reach the game";
    EXPECT_TRUE(after.reached) << "the launch after that did not reach the game";
    // The expected player comes from the original identifier even when a new one was made; a
    // launch that sent no guest cookie fails here too.
    EXPECT_EQ(damaged.player, player);
    EXPECT_EQ(after.player, player);
    const std::string id = phone.deviceId();
    EXPECT_FALSE(id.empty());
    // The conversion to std::string compares the characters; two char pointers would compare
    // addresses.
    if (std::string(c.file.path) != "ids/DeviceIds.json") {
        EXPECT_EQ(id, deviceId) << "only a damaged identifier file may give a new identifier";
    }
    // The kept identifier is read after both launches, so one made anew by the first launch must
    // have been stored and used again by the second.
    for (const auto* sent : {&damaged.identifiers, &after.identifiers})
        for (const auto& used : *sent)
            EXPECT_EQ(used, id) << "an identifier other than the kept one went out";
    EXPECT_EQ(usability(path, c.file.kind), "") << path;
    EXPECT_EQ(phone.recordGuestUid(), player);
    EXPECT_TRUE(phone.temporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFilesTest, ::testing::ValuesIn(allCases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
}  // namespace crash
