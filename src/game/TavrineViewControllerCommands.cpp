#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "common/TavrineCommon.h"
#include "game/TavrineViewController.h"
#include "net/TavrineCookieManager.h"
#include "platform/CookieStorage.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace {

constexpr const char* kChargeRequestCommand = "http://tavrine/chargeRequest";
constexpr const char* kTransferResponseCommand = "http://tavrine/transferStartResponse";
constexpr const char* kTutorialStartPath = "/tutorial/story_start";
constexpr const char* kChargeTopPath = "/charge/top";
constexpr const char* kPlatformTopPages[] = {"mypage/showTop", "member/showTop"};
constexpr const char* kVsidCookie = "vsid";

using platform::Text;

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

// The path with its "." and ".." segments resolved, as the platform's standardized form of an address
// has it; a ".." at the top stays at the top.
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

// Only addresses of the form "scheme://authority/path" have a path to standardize; command texts such as
// "link:app_control@..." stay exactly as the page wrote them.
std::string standardizedUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || !isScheme(url.substr(0, schemeEnd)))
        return url;
    const auto pathStart = url.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string::npos || url[pathStart] != '/')
        return url;
    const auto pathEnd = std::min(url.find_first_of("?#", pathStart), url.size());
    const std::string path = url.substr(pathStart, pathEnd - pathStart);
    if (!Text::contains(path, "/."))
        return url;
    return url.substr(0, pathStart) + removingDotSegments(path) + url.substr(pathEnd);
}

// Scheme, host and port of an absolute address, the parts that tell one site from another.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const std::string& url) {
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

bool isInPageCommand(const std::string& url) {
    return Text::beginsWith(url, TavrineCommon::kLinkCommandPrefix) ||
           Text::beginsWith(url, kChargeRequestCommand) || Text::beginsWith(url, kTransferResponseCommand);
}

// Whether the page committed in the web view is one of the game site or the platform server (same scheme,
// host and port): only those pages may give in-page commands.
bool isCommandSenderTrusted(const TavrineViewController& screen, const platform::ui::WebView& webView) {
    const auto sender = originOf(webView.committedUrl());
    if (!sender)
        return false;
    return sender == originOf(screen.siteUrl()) || sender == originOf(screen.tvxPfUrl());
}

// The platform server's session cookie comes back from the user record when the storage has lost it. The
// cookie belongs to the platform server's host, so it goes with the requests of the start page.
void restoreVsidCookieIfMissing(const TavrineViewController& screen) {
    TavrineCookieManager& manager = TavrineCookieManager::sharedManager();
    auto* storage = platform::current().cookieStorage;
    if (!storage || manager.isVsidAvailable())
        return;
    storage->setAcceptPolicy(platform::CookieStorage::AcceptPolicy::Always);
    const auto value = manager.getVsid();
    const auto startPage = originOf(screen.startPageUrl());
    if (!value || !startPage)
        return;
    platform::Cookie cookie;
    cookie.name = kVsidCookie;
    cookie.value = *value;
    cookie.domain = startPage->host;
    storage->setCookie(cookie);
}

// The answer: NO for a link command handled here and, outside transfer mode, for the transfer start page.
bool answerForLoad(TavrineViewController& screen, const std::string& url) {
    if (Text::beginsWith(url, TavrineCommon::kLinkCommandPrefix) && !screen.setLinkKeyAction(url))
        return false;
    if (screen.transfer())
        return true;
    return !Text::beginsWith(url, screen.transferStartPageUrl());
}

}  // namespace

// The decision runs every step in order on the standardized address; a load requested by a step replaces
// the one being decided. The in-page commands act only for pages of the game's own two servers, so a page
// from anywhere else that navigates to a command is refused and changes nothing.
bool TavrineViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::ui::WebView& webView, const platform::UrlRequest& request,
    platform::NavigationType navigationType) {
    const std::string url = standardizedUrl(request.url);
    if (isInPageCommand(url) && !isCommandSenderTrusted(*this, webView))
        return false;
    if (Text::beginsWith(url, handOver_.siteUrl) || Text::beginsWith(url, handOver_.tvxPfUrl))
        checkBgm(url);
    restoreVsidCookieIfMissing(*this);
    saveVsid();
    if (Text::beginsWith(url, handOver_.siteUrl + kTutorialStartPath)) {
        // PENDING(purchases): the tutorial's start is reported to the install-attribution service here.
    }
    if (navigationType == platform::NavigationType::FormSubmitted && Text::contains(url, kChargeTopPath)) {
        // PENDING(purchases): the purchase overlay, which blocks touches until the purchase flow removes
        // it, comes up here.
    }
    if (Text::beginsWith(url, kChargeRequestCommand)) {
        // PENDING(purchases): the purchase command starts here with the address.
    }
    if (Text::beginsWith(url, kTransferResponseCommand))
        handleTransferAnswer(url);
    for (const char* page : kPlatformTopPages)
        if (url == handOver_.tvxPfUrl + page)
            moveSiteTop();
    // PENDING(reminders): with reminders enabled in the settings and by the player, an address with a
    // query schedules the stamina reminder here, below "/story/result" the story-ending reminder and below
    // "/mypage/top" the birthday reminder, from the decoded query.
    return answerForLoad(*this, url);
}
