#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/UrlLoader.h"

namespace headless {

// Lets the system talk to servers at other base URLs than the ones it was built with (the operator
// server of a test listens on free ports) while it keeps believing in its built-in ones: a request to a
// built-in base URL goes to the actual one, and every answer's address is reported as if it came from
// the built-in base URL. So the system's own address tests (a page "begins with" the site URL) hold as
// they do against its real servers.
class BaseUrlAliasLoader : public platform::UrlLoader {
  public:
    struct Alias {
        std::string builtIn;
        std::string actual;
    };

    BaseUrlAliasLoader(platform::UrlLoader& inner, std::vector<Alias> aliases);

    void sendAsynchronous(const platform::UrlRequest& request, Completion completion) override;
    std::unique_ptr<platform::UrlConnection> openConnection(
        const platform::UrlRequest& request, platform::UrlConnectionDelegate& delegate) override;

    // The address with a leading built-in base URL replaced by its actual one, and the other way round.
    std::string toActual(const std::string& url) const;
    std::string toBuiltIn(const std::string& url) const;

  private:
    platform::UrlLoader& inner_;
    std::vector<Alias> aliases_;
};

}  // namespace headless
