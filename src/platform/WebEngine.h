#pragma once

#include <string>

namespace platform {

// What the system asks of the web engine outside any shown web view.
class WebEngine {
  public:
    virtual ~WebEngine() = default;
    // Makes a zero-size web view that is never shown, evaluates the script in it and gives the result
    // ("navigator.userAgent" gives the engine's own user agent, before any registered one applies).
    virtual std::string evaluateScriptInHiddenWebView(const std::string& script) = 0;
    // Registers the user agent that every web view made from now on (and every shown one) uses.
    virtual void registerDefaultUserAgent(const std::string& userAgent) = 0;
    virtual std::string registeredUserAgent() const = 0;
};

}  // namespace platform
