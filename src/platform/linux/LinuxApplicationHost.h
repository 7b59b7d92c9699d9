#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ApplicationHost.h"

namespace platform {

// The application host of the Linux platforms. Addresses open in the desktop's default application for
// their scheme (through GIO, never through a shell), but only for "http", "https" and the schemes the
// entry point registered: a page cannot make the app hand "file:" or any other scheme to the desktop.
class LinuxApplicationHost : public ApplicationHost {
  public:
    // How schemes reach the desktop; tests and the headless driver replace the GIO ones.
    struct SchemeHandlers {
        std::function<bool(const std::string& scheme)> hasHandler;
        std::function<bool(const std::string& url)> launch;

        static SchemeHandlers gio();
    };

    LinuxApplicationHost(RunLoop& loop, NotificationCenter& notifications,
                         SchemeHandlers handlers = SchemeHandlers::gio());

    // Lets addresses of the scheme out of the app (compared in lower case).
    void registerScheme(const std::string& scheme);
    bool isSchemeAllowed(const std::string& scheme) const { return allowed_.count(scheme) != 0; }

    // True when the scheme is allowed and the desktop has a handler for it.
    bool canOpenURL(const std::string& url) override;
    // True when the scheme is allowed and the handler was started.
    bool openURL(const std::string& url) override;
    // The addresses handed to a handler, in order.
    const std::vector<std::string>& openedUrls() const { return opened_; }

  private:
    std::optional<std::string> allowedScheme(const std::string& url) const;

    SchemeHandlers handlers_;
    std::set<std::string> allowed_{"http", "https"};
    std::vector<std::string> opened_;
};

}  // namespace platform
