#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The proxies of the environment, read once when the app starts, as a desktop program takes them:
// http_proxy and https_proxy for their schemes, all_proxy for any other, no_proxy (a comma-separated list
// of hosts, domains, addresses and ranges) for the hosts reached directly; the lower-case name wins over
// the upper-case one, and an empty value counts as none. A proxy given without a scheme is an HTTP one.
//
// libsoup's default would ask GIO's system resolver anew for every connection, each time on a thread of
// its own and through the desktop's settings; a fixed resolver answers at once.
class ProxyFromEnvironment {
  public:
    using Variable = std::function<std::optional<std::string>(const char* name)>;

    // A resolver for the variables (a new reference), or null when no proxy is set, in which case the
    // session should use none at all.
    static GProxyResolver* resolver(const Variable& variable);
    // The same for this process's environment.
    static GProxyResolver* resolver();
};

}  // namespace platform
