// What the app keeps on the phone between launches: the device identifier apart from the data folder, and
// the user record made whole from what a game start left.

#include <filesystem>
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

}  // namespace
}  // namespace e2e
