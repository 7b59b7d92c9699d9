#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/DriverProcess.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace e2e {

// A test with its own folder: the operator server's request log and the driver's data live there, and
// both programs and the folder go when the test ends.
class E2eTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server; the test fails when it does not come up.
    void startServer(const std::vector<std::string>& arguments = {});
    // Starts the driver on the test's data folder (a second start is a second launch on the same phone).
    DriverProcess& startDriver(const std::vector<std::string>& arguments = {});
    // Quits the driver and checks that it exited cleanly.
    void quitDriver();
    DriverProcess& driver() { return *driver_; }
    testsupport::OperatorServerProcess& server() { return *server_; }

    const std::string& dataDir() const { return dataDir_; }
    // The user defaults the app has written (an empty object before the first write).
    nlohmann::json userDefaults() const;
    // The names of the files in the folder of the downloaded setting lists, sorted.
    std::vector<std::string> downloadedFiles() const;

    // The request lines ("server path") of the server's log.
    std::vector<std::string> requests() const { return server_->requestLines(); }
    // How many requests went to a path that ends with the text.
    int countRequests(const std::string& pathEnd) const;

    // From a fresh launch: through the notes (and, on a first run, the opening movie) to the title
    // screen's buttons; the test fails when the buttons do not show.
    void reachTitleButtons();
    // Taps the start button and answers what follows; the tree answer after the tap.
    nlohmann::json tapStart();

  private:
    testsupport::TempFolder folder_;
    std::string dataDir_;
    std::unique_ptr<testsupport::OperatorServerProcess> server_;
    std::unique_ptr<DriverProcess> driver_;
};

// Setting-file names as the download screen stores them.
extern const std::vector<std::string> kDownloadNames;
extern const std::vector<std::string> kListNames;

}  // namespace e2e
