#pragma once

#include <optional>
#include <string>

namespace platform {

// Scheme, host and port of an absolute address: the parts that tell one site from another. The scheme
// and the host are kept in lower case, and the port is always given (80 and 443 when an http or https
// address names none).
struct WebOrigin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const WebOrigin&) const = default;

    // None for a text without "scheme://" and a host.
    static std::optional<WebOrigin> of(const std::string& url);
};

}  // namespace platform
