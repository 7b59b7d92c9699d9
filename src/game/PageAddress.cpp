#include "game/PageAddress.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isScheme(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The path with its "." and ".." segments resolved; a ".." at the top stays at the top.
std::string removingDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    bool endsInFolder = false;
    std::string::size_type begin = 1;
    while (begin <= path.size()) {
        const auto end = std::min(path.find('/', begin), path.size());
        const std::string segment = path.substr(begin, end - begin);
        const bool last = end == path.size();
        if (segment == "." || segment == "..") {
            if (segment == ".." && !kept.empty())
                kept.pop_back();
            endsInFolder = last;
        } else {
            kept.push_back(segment);
            endsInFolder = false;
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& segment : kept)
        result += "/" + segment;
    if (result.empty() || endsInFolder)
        result += "/";
    return result;
}

}  // namespace

std::string PageAddress::standardized(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || !isScheme(url.substr(0, schemeEnd)))
        return url;
    const auto pathStart = url.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string::npos || url[pathStart] != '/')
        return url;
    const auto pathEnd = std::min(url.find_first_of("?#", pathStart), url.size());
    const std::string path = url.substr(pathStart, pathEnd - pathStart);
    if (path.find("/.") == std::string::npos)
        return url;
    return url.substr(0, pathStart) + removingDotSegments(path) + url.substr(pathEnd);
}

std::optional<PageAddress::Origin> PageAddress::originOf(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    Origin origin{lowered(url.substr(0, schemeEnd)), "", ""};
    const auto authorityStart = schemeEnd + 3;
    std::string authority =
        url.substr(authorityStart, url.find_first_of("/?#", authorityStart) - authorityStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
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

bool PageAddress::isOnSiteOf(const std::string& page, const std::string& base, const std::string& otherBase) {
    const auto sender = originOf(page);
    if (!sender)
        return false;
    return sender == originOf(base) || sender == originOf(otherBase);
}
