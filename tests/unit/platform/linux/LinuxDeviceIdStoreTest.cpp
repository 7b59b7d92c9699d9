#include <glib.h>
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/linux/LinuxDeviceIdStore.h"
#include "support/TempFolder.h"

using platform::LinuxDeviceIdStore;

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

TEST(LinuxDeviceIdStore, AFileItCannotUseGivesNone) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(platform::Files::writeAtomically(folder / "device/DeviceIds.json", "{\"jp.example\": "));
    EXPECT_FALSE(LinuxDeviceIdStore(folder / "device").identifierFor("jp.example", "key"));
    ASSERT_TRUE(platform::Files::writeAtomically(folder / "blocked", "x"));
    EXPECT_FALSE(LinuxDeviceIdStore(folder / "blocked").identifierFor("jp.example", "key"));
}

TEST(LinuxDeviceIdStore, LivesBesideTheDataRoot) {
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder("/srv/run/data"), "/srv/run/device");
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder("/srv/run/data/"), "/srv/run/device");
    EXPECT_EQ(LinuxDeviceIdStore::defaultFolder(std::nullopt),
              std::string(g_get_user_data_dir()) + "/quarlo-device");
}
