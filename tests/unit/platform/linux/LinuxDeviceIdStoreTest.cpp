/*
 * Asks a store for identifiers and checks that each pair of names keeps its own, across calls and
 * across instances. Two instances can agree only through DeviceIds.json, a JSON object that maps
 * the first name to an object of keys and identifiers. Most tests put a file or folder into a
 * certain state before they ask. Bad content is set aside and replaced, while an unsuitable folder
 * gives no identifier at all.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/linux/LinuxDeviceIdStore.h"
#include "support/TempFolder.h"

using platform::Files;
using platform::LinuxDeviceIdStore;

// The second instance starts without the first one's memory, so an equal answer must come from the
// file. Changing either name gives a different identifier, so both are part of the lookup.
TEST(LinuxDeviceIdStore, GivesTheSameIdentifierEveryTimeAndAcrossInstances) {
    testsupport::TempFolder folder;
    LinuxDeviceIdStore store(folder / "device");
    auto id = store.identifierFor("jp.example", "key");
    ASSERT_TRUE(id);
    EXPECT_TRUE(g_uuid_string_is_valid(id->c_str()));
    EXPECT_EQ(store.identifierFor("jp.example", "key"), id);
    EXPECT_EQ(LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key"), id);
    EXPECT_NE(store.identifierFor("jp.example", "other"), id);
    EXPECT_NE(store.identifierFor("jp.other", "key"), id);
    EXPECT_EQ(testsupport::modeOf(store.path()), 0600);
    EXPECT_EQ(testsupport::modeOf(folder / "device"), 0700);
}

// A damaged file is set aside and the identifier made afresh once: the next store finds the new one
// instead of failing on every launch.
TEST(LinuxDeviceIdStore, ADamagedFileIsSetAsideAndTheIdentifierMadeAfreshOnce) {
    // The last two are valid JSON but not an object, so parsing alone does not tell a usable file.
    // The first literal is split because the E of "ELF" would otherwise be read as another hex
    // digit of the escape.
    const std::pair<const char*, std::string> damages[] = {
        {"garbage",
         "\x7f"
         "ELF\x01\x02 not json"},
        {"empty", ""},
        {"cut short", R"({"jp.example": {"key": "2f1c)"},
        {"an array", R"(["jp.example", "key"])"},
        {"a text", R"("2f1c8a6e-0000-4000-8000-000000000000")"},
    };
    for (const auto& [damage, bytes] : damages) {
        SCOPED_TRACE(damage);
        // A fresh folder for each kind of damage, so a .corrupt file from the round before cannot
        // satisfy the check below.
        testsupport::TempFolder folder;
        ASSERT_TRUE(Files::writeAtomically(folder / "device/DeviceIds.json", bytes));
        const auto made = LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key");
        ASSERT_TRUE(made);
        EXPECT_TRUE(g_uuid_string_is_valid(made->c_str()));
        // A new instance must find the identifier just made. If the store only made one in memory,
        // the two would differ.
        EXPECT_EQ(LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key"), made);
        EXPECT_EQ(Files::read(folder / "device/DeviceIds.json.corrupt"), bytes);
    }
    testsupport::TempFolder folder;
    // Here a folder stands where the file belongs, with another one inside it. Finding the inner
    // one under the .corrupt name below shows that it was moved whole.
    ASSERT_EQ(g_mkdir_with_parents((folder / "device/DeviceIds.json/inside").c_str(), 0700), 0);
    const auto made = LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key");
    ASSERT_TRUE(made) << "a folder in the file's place";
    EXPECT_EQ(LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key"), made);
    EXPECT_TRUE(g_file_test((folder / "device/DeviceIds.json.corrupt/inside").c_str(), G_FILE_TEST_IS_DIR));
}

TEST(LinuxDeviceIdStore, EntriesOfAnotherShapeGoAndTheUsableOnesStay) {
    testsupport::TempFolder folder;
    // The number, the empty text and the list are unusable, while "kept-id" and "t" stay. Neither
    // of those is a valid UUID, so an existing identifier need only be a text that is not empty.
    const std::string damaged =
        R"({"jp.example": {"key": "kept-id", "bad": 7, "empty": ""}, "jp.other": [1], "jp.third": {"k": "t"}})";
    ASSERT_TRUE(Files::writeAtomically(folder / "device/DeviceIds.json", damaged));
    LinuxDeviceIdStore store(folder / "device");
    EXPECT_EQ(store.identifierFor("jp.example", "key"), "kept-id");
    const auto remade = store.identifierFor("jp.example", "bad");
    ASSERT_TRUE(remade);
    EXPECT_TRUE(g_uuid_string_is_valid(remade->c_str()));
    EXPECT_EQ(store.identifierFor("jp.third", "k"), "t");
    // Asked again because making the "bad" identifier changed the entries in between; the good one
    // must have come through that.
    EXPECT_EQ(store.identifierFor("jp.example", "key"), "kept-id");
    EXPECT_EQ(Files::read(folder / "device/DeviceIds.json.corrupt"), damaged);
}

// Nobody else may be able to put an identifier where the store would take it from.
TEST(LinuxDeviceIdStore, UsesOnlyAFolderOfTheUsersOwnThatOthersCannotWrite) {
    // The owner has full rights in each mode; what differs is whether the group, the others or
    // both can write.
    for (const mode_t mode : {0770, 0707, 0777}) {
        testsupport::TempFolder folder;
        ASSERT_EQ(mkdir((folder / "device").c_str(), 0700), 0);
        // The mode given to mkdir is reduced by the umask, so chmod is needed to get exactly these
        // bits.
        ASSERT_EQ(chmod((folder / "device").c_str(), mode), 0);
        ASSERT_TRUE(
            Files::writeAtomically(folder / "device/DeviceIds.json", R"({"jp.example":{"key":"x"}})"));
        // The file holds a usable "x", so getting nothing is due to the folder and not to the
        // content.
        EXPECT_FALSE(LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key")) << mode;
    }
    testsupport::TempFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "blocked", "x"));
    EXPECT_FALSE(LinuxDeviceIdStore(folder / "blocked").identifierFor("jp.example", "key"))
        << "a file where the folder belongs";
    // Giving a folder to another user takes root, so this part is passed over in an ordinary run.
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir((folder / "theirs").c_str(), 0700), 0);
        ASSERT_EQ(chown((folder / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(LinuxDeviceIdStore(folder / "theirs").identifierFor("jp.example", "key"))
            << "a folder of another user";
    }
}

TEST(LinuxDeviceIdStore, LivesBesideTheDataRoot) {
    // The last part of the data root is replaced by "device", and a trailing slash makes no
    // difference. Without a data root the folder lies in the user's data directory.
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder("/srv/run/data"), "/srv/run/device");
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder("/srv/run/data/"), "/srv/run/device");
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder(std::nullopt),
              std::string(g_get_user_data_dir()) + "/quarlo-device");
}
