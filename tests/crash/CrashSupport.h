#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/DriverProcess.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace crash {

// One phone: a fresh folder holding its data folder and its device identifier's folder; it goes with
// everything in it.
class Phone {
  public:
    const std::string& folder() const { return folder_.path(); }
    std::string data() const { return folder_ / "data"; }
    std::string ids() const { return folder_ / "ids"; }

    // The driver on this phone, with the given environment added to its own.
    std::unique_ptr<e2e::DriverProcess> driver(const testsupport::OperatorServerProcess& server,
                                               const std::vector<std::string>& environment = {}) const;

    // The identifier kept in the identifier's folder; "" when there is none.
    std::string deviceId() const;
    // The guest id of the user record's row; none without a readable row.
    std::optional<std::string> recordGuestUid() const;
    // The files that writes cut short left behind, below the phone's folder.
    std::vector<std::string> temporaryFiles() const;

  private:
    testsupport::TempFolder folder_;
};

// The first launch of a phone through the notes and the start button into the game, as a player goes,
// with the driver killed before the given file operation (none: it runs to its end).
struct FirstRun {
    std::optional<int> exitStatus;
    bool killed = false;
    long long operations = 0;  // counted when the run was not killed
    std::string killedAt;      // "<number> <operation> <path>" of the kill
};
FirstRun runFirstLaunchAndGameStart(const testsupport::OperatorServerProcess& server, const Phone& phone,
                                    std::optional<long long> killAt);

// Walks the app from wherever a launch leaves it to the game screen, as a player would: through the notes
// and the opening movie, the start button, and the buttons of the alerts that come up. False when the
// game screen did not come within a few steps.
bool reachGame(e2e::DriverProcess& driver);

// A launch of the phone walked to the game and quit, and what its requests said.
struct Launch {
    bool reached = false;
    std::optional<int> exitStatus;
    std::vector<std::string> identifiers;  // the device identifiers its requests carried
    std::optional<std::string> player;     // the guest id of its last request with the guest cookie
};
Launch launchToGame(const testsupport::OperatorServerProcess& server, const Phone& phone);

// What a set of requests tells about the phone that sent them.
class Sent {
  public:
    explicit Sent(std::vector<nlohmann::json> requests) : requests_(std::move(requests)) {}
    // The device identifiers of the bodies (phone_identifier_key, terminal_key), in order.
    std::vector<std::string> identifiers() const;
    // The guest id of the last request that carried the guest cookie; none when none did.
    std::optional<std::string> lastGuestUid() const;
    // The requests whose path ends with the text.
    int count(const std::string& pathEnd) const;

  private:
    std::vector<nlohmann::json> requests_;
};

// The requests the server logged from the index on.
std::vector<nlohmann::json> requestsSince(const testsupport::OperatorServerProcess& server, std::size_t from);

// The guest id the operator server gives the player of a device identifier.
std::string guestUidOfDevice(const std::string& deviceId);

// A test with the operator server running, in a folder of its own, for as long as the test runs.
template <typename Param>
class ServerTest : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        server_ = std::make_unique<testsupport::OperatorServerProcess>(folder_.path());
        ASSERT_TRUE(server_->running());
    }
    void TearDown() override { server_.reset(); }
    testsupport::OperatorServerProcess& server() { return *server_; }

  private:
    testsupport::TempFolder folder_;
    std::unique_ptr<testsupport::OperatorServerProcess> server_;
};

}  // namespace crash
