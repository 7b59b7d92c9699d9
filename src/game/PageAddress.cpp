/*
 * Resolves the dot segments in the path of an address and decides whether the document behind a
 * navigation lies on one of two sites. The first is work on text alone, which leaves everything
 * before and after the path as it was. The second compares origins and does not look at the
 * address being loaded.
 */
#include "game/PageAddress.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/WebOrigin.h"
#include "platform/ui/WebView.h"

namespace {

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
    // Starts behind the leading slash. A trailing slash yields a last, empty segment that is kept,
    // so "/a/" comes out as "/a/".
    std::string::size_type begin = 1;
    while (begin <= path.size()) {
        const auto end = std::min(path.find('/', begin), path.size());
        const std::string segment = path.substr(begin, end - begin);
        const bool last = end == path.size();
        if (segment == "." || segment == "..") {
            if (segment == ".." && !kept.empty())
                kept.pop_back();
            // A dot segment at the end names a folder: "/a/b/.." drops "b" and becomes "/a/", not
            // "/a".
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
    // The path ends before the query or fragment, so a "/../" in a query is not resolved.
    const auto pathEnd = std::min(url.find_first_of("?#", pathStart), url.size());
    const std::string path = url.substr(pathStart, pathEnd - pathStart);
    if (path.find("/.") == std::string::npos)
        return url;
    return url.substr(0, pathStart) + removingDotSegments(path) + url.substr(pathEnd);
}

bool PageAddress::isCommandSenderOnSiteOf(const platform::ui::WebView& webView, const std::string& base,
                                          const std::string& otherBase) {
    const auto sender = webView.navigatingFrame().documentOrigin;
    if (!sender)
        return false;
    return sender == platform::WebOrigin::of(base) || sender == platform::WebOrigin::of(otherBase);
}
