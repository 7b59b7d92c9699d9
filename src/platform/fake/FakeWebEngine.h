#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "platform/WebEngine.h"

namespace platform::fake {

// A web engine with a fixed user agent of its own. Like the real one, a hidden web view reports the
// registered user agent once there is one, so asking for the engine's agent after registering shows up.
class FakeWebEngine : public WebEngine {
  public:
    static constexpr const char* kEngineUserAgent =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 8_1 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) "
        "Mobile/12B411";

    // "navigator.userAgent" gives the agent in use; another script gives the answer set for it, else "".
    std::string evaluateScriptInHiddenWebView(const std::string& script) override;
    void registerDefaultUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::string registeredUserAgent() const override { return registered_; }

    void setScriptResult(const std::string& script, std::string result) {
        results_[script] = std::move(result);
    }
    std::size_t hiddenEvaluationCount() const { return evaluations_; }
    const std::string& lastScript() const { return lastScript_; }

  private:
    std::string registered_;
    std::map<std::string, std::string> results_;
    std::size_t evaluations_ = 0;
    std::string lastScript_;
};

}  // namespace platform::fake
