#pragma once

#include <string>

#include "platform/WebEngine.h"

namespace platform {

// The web engine without a display: it runs no page scripts, so a hidden web view can only answer the
// one script the system asks of it, "navigator.userAgent". Like a real engine it answers with the
// registered user agent once there is one.
class LinuxWebEngine : public WebEngine {
  public:
    static constexpr const char* kEngineUserAgent =
        "Mozilla/5.0 (Linux; Quarlo Headless) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/12B411";

    // "" for every other script.
    std::string evaluateScriptInHiddenWebView(const std::string& script) override;
    void registerDefaultUserAgent(const std::string& userAgent) override { registered_ = userAgent; }
    std::string registeredUserAgent() const override { return registered_; }
    // What a web view made now sends.
    std::string currentUserAgent() const { return registered_.empty() ? kEngineUserAgent : registered_; }

  private:
    std::string registered_;
};

}  // namespace platform
