/*
 * Checks the file layer: which paths count as replaceable, how a whole file is replaced at once,
 * how a folder in a stored file's place is moved away, and which names belong to temporary files.
 * The fixture installs services whose caches folder lies in a temporary folder, because
 * durabilityFor decides by that setting.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "support/TempFolder.h"

using namespace platform;

namespace {

// Sorted because directory_iterator promises no order and the tests compare whole lists.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FilesTest : public ::testing::Test {
  protected:
    // The services are installed for the whole program, so the destructor installs empty ones
    // again; otherwise later tests would see a caches folder that is gone.
    FilesTest() {
        Services services;
        services.paths.cachesDirectory = folder / "Library/Caches/";
        install(services);
    }
    ~FilesTest() override { install(Services{}); }

    // Built before the constructor's body runs, which is why the body can already use it for the
    // caches path.
    testsupport::TempFolder folder;
};

// A shared prefix is not enough: CachesOld stays durable, and so do the caches folder itself and a
// relative path that merely contains the same parts.
TEST_F(FilesTest, OnlyFilesBelowTheCachesFolderAreReplaceable) {
    const struct {
        std::string path;
        Durability expected;
    } cases[] = {
        {folder / "Library/Caches/downloads/settings_list.txt", Durability::Replaceable},
        {folder / "Library/Caches/x", Durability::Replaceable},
        {folder / "Library/Caches", Durability::Durable},
        {folder / "Library/CachesOld/x", Durability::Durable},
        {folder / "Library/Preferences/UserDefaults.json", Durability::Durable},
        {"relative/Library/Caches/x", Durability::Durable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Files::durabilityFor(c.path), c.expected) << c.path;
    // With no caches folder configured, the path that was replaceable above becomes durable.
    install(Services{});
    EXPECT_EQ(Files::durabilityFor(folder / "Library/Caches/x"), Durability::Durable);
}

TEST_F(FilesTest, BothKindsReplaceTheWholeFileWithItsModeAndLeaveNoTemporaryFile) {
    for (const Durability durability : {Durability::Durable, Durability::Replaceable}) {
        const std::string downloads = folder / "new/downloads";
        const std::string path = downloads + "/list.txt";
        // The first text is longer than the second, so writing over it in place would leave a tail
        // behind. The mode changes from 0600 to 0644 along with the content.
        ASSERT_TRUE(Files::writeAtomically(path, "a much longer old content\n", 0600, durability));
        ASSERT_TRUE(Files::writeAtomically(path, "new\n", 0644, durability));
        EXPECT_EQ(Files::read(path), "new\n");
        EXPECT_EQ(testsupport::modeOf(path), 0644);
        // Folders made on the way get 0700, whatever mode was asked for the file.
        EXPECT_EQ(testsupport::modeOf(folder / "new"), 0700);
        EXPECT_EQ(namesIn(downloads), std::vector<std::string>{"list.txt"});

        // A folder in the file's place makes the rename fail: nothing changes and nothing is left over.
        std::filesystem::create_directories(downloads + "/taken/inside");
        EXPECT_FALSE(Files::writeAtomically(downloads + "/taken", "x", 0600, durability));
        EXPECT_EQ(namesIn(downloads), (std::vector<std::string>{"list.txt", "taken"}));

        // What a replaceable write left for later can be flushed; a file that is not there cannot.
        EXPECT_TRUE(Files::flushToDisk(path));
        EXPECT_FALSE(Files::flushToDisk(downloads + "/missing.txt"));
        // Removes everything so that the second kind also has to create its folders.
        std::filesystem::remove_all(folder / "new");
    }
}

}  // namespace

TEST_F(FilesTest, AFolderWhereAStoredFileBelongsIsSetAsideAndReadsAsMissing) {
    const std::string path = folder / "Preferences/UserDefaults.json";
    ASSERT_TRUE(Files::makeDirectories(path + "/inside"));
    ASSERT_TRUE(Files::writeAtomically(path + ".corrupt", "an earlier copy"));
    // Reading has a side effect here: the folder moves to the .corrupt name, which leaves the path
    // free for the write below.
    EXPECT_FALSE(Files::readStored(path));
    EXPECT_TRUE(std::filesystem::is_directory(path + ".corrupt/inside")) << "it replaces the earlier copy";
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(Files::writeAtomically(path, "{}"));
    EXPECT_EQ(Files::readStored(path), "{}");
    EXPECT_FALSE(Files::readStored(folder / "missing"));
}

TEST_F(FilesTest, TemporaryNamesAreThoseOfReplacingWrites) {
    // The ending is a dot with six letters or digits, after a name that has its own extension.
    // Thus a1b2c is one too short, a1-2c3 holds a dash, and Cookies.sqlite has six letters but no
    // extension before them.
    for (const char* name : {"UserDefaults.json.a1B2c3", "settings.txt.XXXXXX", "DeviceIds.json.000000"})
        EXPECT_TRUE(Files::isTemporaryName(name)) << name;
    for (const char* name : {"Cookies.sqlite", "UserInfoModel.sqlite", "UserDefaults.json", "tracking.jsonl",
                             "UserDefaults.json.corrupt", "a.json.a1b2c", "a.json.a1-2c3", ".json.a1b2c3",
                             "json.a1b2c3", "IMG_0001.png"})
        EXPECT_FALSE(Files::isTemporaryName(name)) << name;
}
