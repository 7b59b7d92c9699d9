#pragma once

#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "platform/UrlLoader.h"
#include "platform/WebOrigin.h"

namespace platform {

// Navigation types in the phone platform's numbers.
enum class NavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// A failed main-frame load. URL-loading errors use UrlError::kDomain and its codes (-999 cancelled,
// -1001 timed out, -1003 host not found, -1004 refused, -1009 offline, ...); the engine's own errors use
// kWebKitDomain (101: the URL cannot be shown, 102: the load was interrupted by a policy change).
struct WebError {
    static constexpr const char* kWebKitDomain = "WebKitErrorDomain";
    static constexpr int kCannotShowUrl = 101;
    static constexpr int kFrameLoadInterrupted = 102;
    std::string domain = UrlError::kDomain;
    int code = UrlError::Unknown;
    std::string description;
    std::string failingUrl;
};

// The host that in-page commands address. No server answers it, and a web view never asks the network.
inline constexpr const char* kWebViewPseudoHost = "tavrine";

// The address a page shown from text stands at.
inline std::string htmlPageUrl(const std::string& baseUrl) {
    return baseUrl.empty() ? "about:blank" : baseUrl;
}

// How a web view treats a main-frame address once the delegate lets it through: http(s) goes to the
// network, except the pseudo-host, which fails with CannotFindHost without a request; "about:blank" is an
// empty page; any other scheme ("link:...") cannot be shown and fails with kCannotShowUrl before a load
// starts, so it reports no did-start and leaves a load in flight alone.
enum class WebViewUrlKind { Network, PseudoHost, Blank, CannotShow };

inline WebViewUrlKind classifyWebViewUrl(const std::string& url) {
    const auto lower = [](std::string text) {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const auto colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : lower(url.substr(0, colon));
    if (scheme == "about")
        return lower(url) == "about:blank" ? WebViewUrlKind::Blank : WebViewUrlKind::CannotShow;
    if ((scheme != "http" && scheme != "https") || url.compare(colon, 3, "://") != 0)
        return WebViewUrlKind::CannotShow;
    const auto authorityStart = colon + 3;
    std::string authority =
        url.substr(authorityStart, url.find_first_of("/?#", authorityStart) - authorityStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (const auto port = authority.rfind(':'); port != std::string::npos)
        authority.erase(port);
    if (!authority.empty() && authority.back() == '.')
        authority.pop_back();
    return lower(authority) == kWebViewPseudoHost ? WebViewUrlKind::PseudoHost : WebViewUrlKind::Network;
}

// The frame a navigation replaces the document of, and the origin of that document: what tells a page's
// own navigation from one of a page it embeds. For a redirect the document is the address that answered
// with it. The origin is none when the backend cannot establish it (a frame it cannot look into, or no
// page shown yet).
struct NavigationFrame {
    enum class Kind { Main, Sub, Unknown };
    Kind kind = Kind::Unknown;
    std::optional<WebOrigin> documentOrigin;

    bool operator==(const NavigationFrame&) const = default;
};

// The delegate contract of a web view: should-start for every navigation the engine asks about, with the
// frame it happens in (it may answer no; a load requested inside it supersedes the decided one; it is
// asked again for each redirect, as a navigation of type "other"), then, for main-frame loads only,
// did-start -> did-finish or did-fail. The pseudo-host "tavrine" never reaches the network: when a
// navigation to it is let through, the web view itself reports did-start and then did-fail with
// CannotFindHost (-1003). Callbacks come from the run loop, never from inside loadRequest/reload/goBack.
class WebViewBackendDelegate {
  public:
    virtual ~WebViewBackendDelegate() = default;
    virtual bool webViewShouldStartLoad(const UrlRequest& request, NavigationType type,
                                        const NavigationFrame& frame) = 0;
    virtual void webViewDidStartLoad() = 0;
    virtual void webViewDidFinishLoad() = 0;
    virtual void webViewDidFailLoad(const WebError& error) = 0;
};

// The engine behind one web view of the view model. The view model owns it and keeps its frame, hidden
// state and z-order in step.
class WebViewBackend {
  public:
    virtual ~WebViewBackend() = default;
    // A weak link: the owner clears it (or destroys the backend) before the delegate goes.
    virtual void setDelegate(WebViewBackendDelegate* delegate) = 0;
    // Main-frame navigation; the request's headers replace the engine's defaults where given.
    virtual void loadRequest(const UrlRequest& request) = 0;
    // Shows the text as the page of the base address ("about:blank" when it is empty): the decision is
    // asked for that address like any load, nothing is fetched, and the page's relative links resolve
    // against it. The app's own pages come this way.
    virtual void loadHTMLString(const std::string& html, const std::string& baseUrl) = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual bool canGoBack() const = 0;
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;
    // Synchronous script call, answered from state the backend keeps: "document.URL" gives the committed
    // main-frame address; scripts whose result the system ignores may run later or not at all.
    virtual std::string stringByEvaluatingJavaScript(const std::string& script) = 0;
    // The committed main-frame address ("" before the first commit).
    virtual std::string committedUrl() const = 0;
    // The page's scroll view.
    virtual void setContentOffset(double x, double y) = 0;
    virtual void setBounces(bool bounces) = 0;
};

class WebViewFactory {
  public:
    virtual ~WebViewFactory() = default;
    virtual std::unique_ptr<WebViewBackend> makeWebView() = 0;
};

}  // namespace platform
