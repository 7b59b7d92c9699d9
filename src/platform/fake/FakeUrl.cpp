/*
 * Splits an absolute URL by searching for its delimiters, without decoding its parts. Scheme and
 * host are lowered for direct comparison, while the path keeps its case.
 */
#include "platform/fake/FakeUrl.h"

#include <algorithm>
#include <cctype>

namespace platform::fake {

std::string FakeUrl::lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<FakeUrl> FakeUrl::parse(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    FakeUrl parsed;
    parsed.scheme = lowered(url.substr(0, schemeEnd));
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    // Without a delimiter the end is npos, and the very large length makes substr take the rest.
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // The user part must go before the port, as it may hold a colon: cutting "me:pw@host" at its
    // last colon first would leave "me".
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (auto colon = authority.rfind(':'); colon != std::string::npos)
        authority.erase(colon);
    parsed.host = lowered(authority);
    if (parsed.host.empty())
        return std::nullopt;
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
        const auto pathEnd = url.find_first_of("?#", authorityEnd);
        parsed.path = url.substr(authorityEnd, pathEnd - authorityEnd);
    } else {
        parsed.path = "/";
    }
    return parsed;
}

}  // namespace platform::fake
