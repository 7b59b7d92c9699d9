#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testsupport {

// quarlo-operator-server on free ports, logging every request to a file in the given folder. Every test
// program that needs the server starts it this way.
class OperatorServerProcess {
  public:
    OperatorServerProcess(const std::string& folder, const std::vector<std::string>& extraArguments = {});

    bool running() const { return !platformUrl_.empty(); }
    // The line the server printed once it listened (its addresses as JSON); empty when it printed none.
    const std::string& firstLine() const { return firstLine_; }
    const std::string& platformUrl() const { return platformUrl_; }
    const std::string& siteUrl() const { return siteUrl_; }

    // Every request so far, in the order received.
    std::vector<nlohmann::json> requests() const;
    // "server path" of each request ("platform /ios_app/session_check"), for readable assertions.
    std::vector<std::string> requestLines() const;
    // Sets a fault switch through the control path; false when the server refused it.
    bool setFault(const std::string& path, const std::string& mode);
    // Stops the server; its exit status.
    int stop();

  private:
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
    std::string firstLine_;
    std::string platformUrl_;
    std::string siteUrl_;
};

}  // namespace testsupport
