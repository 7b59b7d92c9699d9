#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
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
    // The server's ledger of purchases (what it credited, how often each charge was reported); null when
    // the server did not answer.
    nlohmann::json purchaseLedger();
    // The request log, which grows by one line per request before the request is answered.
    const std::string& logPath() const { return logPath_; }
    // Stops the server; its exit status.
    int stop();

  private:
    // A control request with the form fields; the body of a 200 answer, none for any other outcome.
    std::optional<std::string> control(const std::string& action,
                                       const std::map<std::string, std::string>& form);

    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
    std::string firstLine_;
    std::string platformUrl_;
    std::string siteUrl_;
};

}  // namespace testsupport
