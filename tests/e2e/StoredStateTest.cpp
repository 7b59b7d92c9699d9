// What the app keeps on the phone between launches: the device identifier apart from the data folder, and
// the user record made whole from what a game start left.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

class StoredStateTest : public E2eTest {
  protected:
    std::string besideData(const std::string& name) const {
        return std::filesystem::path(dataDir()).parent_path() / name;
    }

    // The device identifiers the recovery checks carried, in order.
    std::vector<std::string> identifiersSent() {
        std::vector<std::string> sent;
        for (const auto& request : server().requests()) {
            if (request.value("path", "") != "/ios_app/recovery_confirm_request")
                continue;
            const std::string body = request.value("body", "");
            const std::string key = "phone_identifier_key=";
            const auto at = body.find(key);
            sent.push_back(at == std::string::npos
                               ? ""
                               : body.substr(at + key.size(), body.find('&', at) - at - key.size()));
        }
        return sent;
    }

    // Runs one statement on the user record's store; the first column of each row it gives.
    std::vector<std::optional<std::string>> onUserRecord(const std::string& statement) const {
        std::vector<std::optional<std::string>> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dataDir() + "/Documents/UserInfoModel.sqlite").c_str(), &db,
                            SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* step = nullptr;
            sqlite3_prepare_v2(db, statement.c_str(), -1, &step, nullptr);
            while (step && sqlite3_step(step) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(step, 0));
                rows.push_back(text ? std::optional<std::string>(text) : std::nullopt);
            }
            sqlite3_finalize(step);
        }
        sqlite3_close(db);
        return rows;
    }

    // A launch of a newly installed app: the data folder is gone, the identifier's folder is not.
    void launchReinstalled(const std::vector<std::string>& arguments) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir(), ignored);
        startDriver(arguments);
        reachTitleButtons();
        quitDriver();
    }
};

TEST_F(StoredStateTest, TheDeviceIdentifierOutlivesAReinstallInTheFolderOfItsOption) {
    startServer();
    const std::string ids = besideData("ids");
    launchReinstalled({"--device-id-dir", ids});
    launchReinstalled({"--device-id-dir", ids});
    launchReinstalled({"--device-id-dir", besideData("other-phone")});
    launchReinstalled({});

    const auto sent = identifiersSent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].size(), 36u) << sent[0];
    EXPECT_EQ(sent[1], sent[0]) << "a reinstalled app finds its identifier again";
    EXPECT_NE(sent[2], sent[0]) << "another phone has its own";
    EXPECT_NE(sent[3], sent[0]);
    EXPECT_NE(sent[3], sent[2]);
    EXPECT_EQ(std::filesystem::status(ids).permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::exists(besideData("device/DeviceIds.json")))
        << "the default beside the data";
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "/device"));
}

// A kill after the game start's cookies were kept but before its user record was saved leaves the cookies
// and no row; the next launch makes the row from them, and the player goes on into the game.
TEST_F(StoredStateTest, AGameStartCutShortBeforeItsRecordIsCompletedByTheNextLaunch) {
    startServer();
    startDriver();
    reachTitleButtons();
    ASSERT_EQ(Answers::frontScreen(tapStart()), "TavrineViewController");
    quitDriver();
    const auto guest = onUserRecord("SELECT e_guest_uid FROM UserInfo");
    ASSERT_EQ(guest.size(), 1u);
    onUserRecord("DELETE FROM UserInfo");
    ASSERT_TRUE(onUserRecord("SELECT e_guest_uid FROM UserInfo").empty());

    startDriver();
    ASSERT_TRUE(driver().command("tap tag:1").value("ok", false));
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "TavrineViewController");
    quitDriver();
    EXPECT_EQ(onUserRecord("SELECT e_guest_uid FROM UserInfo"), guest);
    EXPECT_EQ(onUserRecord("SELECT e_callback_url FROM UserInfo"),
              (std::vector<std::optional<std::string>>{std::nullopt}))
        << "the answer's callback page was not kept, so the record has none";
}

}  // namespace
}  // namespace e2e
