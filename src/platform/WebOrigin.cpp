/*
 * Cuts an address into scheme, host and port by plain text search, decoding and checking nothing,
 * so that addresses can be compared as origins.
 */
#include "platform/WebOrigin.h"

#include <cctype>

namespace platform {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<WebOrigin> WebOrigin::of(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    WebOrigin origin{lowered(url.substr(0, schemeEnd)), "", ""};
    const auto authorityStart = schemeEnd + 3;
    std::string authority =
        url.substr(authorityStart, url.find_first_of("/?#", authorityStart) - authorityStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon inside brackets belongs to an IPv6 host: "[::1]:8080" splits into "[::1]" and
    // "8080", while "[::1]" keeps its colons and gets the scheme's port.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        origin.port = authority.substr(colon + 1);
        authority.erase(colon);
    }
    origin.host = lowered(authority);
    if (origin.host.empty())
        return std::nullopt;
    if (origin.port.empty())
        origin.port = origin.scheme == "https" ? "443" : origin.scheme == "http" ? "80" : "";
    return origin;
}

}  // namespace platform
