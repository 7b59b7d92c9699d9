#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

namespace e2e {

// quarlo-headless with the fast clock, talking to the given servers and keeping its state in one folder.
class DriverProcess {
  public:
    // An answer has to come within this time: each command settles the app first, which is quick with
    // the fast clock.
    static constexpr double kAnswerSeconds = 60;

    DriverProcess(const std::string& dataDir, const std::string& platformUrl, const std::string& siteUrl,
                  const std::vector<std::string>& extraArguments = {},
                  const std::vector<std::string>& environment = {});

    // The answer to one command; {"ok":false,"error":"no answer"} when none came in time.
    nlohmann::json command(const std::string& line);
    // Sends "quit" and gives the exit status.
    std::optional<int> quit();
    // Sends a command without waiting for its answer.
    bool send(const std::string& line);
    // The exit status once the driver has ended by itself within the time (-1 when a signal ended it);
    // none while it still runs.
    std::optional<int> waitForExit(double maxSeconds);
    // Ends the driver with SIGKILL, as the system ends an app.
    void kill();
    // Sends the text as the last of the input, without a line end, and closes the input; the answer to it
    // and the exit status.
    std::pair<nlohmann::json, std::optional<int>> endInput(const std::string& text);
    // The driver's process, for what only the system knows of it (its memory, say).
    GPid pid() const { return process_->pid(); }

  private:
    std::unique_ptr<testsupport::ChildProcess> process_;
};

// Reading the driver's answers.
class Answers {
  public:
    // The class names of the presented screens of a "tree" answer, root first.
    static std::vector<std::string> screens(const nlohmann::json& tree);
    // The front-most screen of a "tree" answer ("" when there is none).
    static std::string frontScreen(const nlohmann::json& tree);
    // The view of the named screen with the outlet name, searched depth first; null when there is none.
    static nlohmann::json view(const nlohmann::json& tree, const std::string& screen,
                               const std::string& outlet);
    // The events of an "events" answer with the type (and, when given, the field holding the value).
    static std::vector<nlohmann::json> events(const nlohmann::json& answer, const std::string& type,
                                              const std::string& field = "", const std::string& value = "");
    // The "screen" events of an "events" answer, in order.
    static std::vector<std::string> screenEvents(const nlohmann::json& answer);
};

}  // namespace e2e
