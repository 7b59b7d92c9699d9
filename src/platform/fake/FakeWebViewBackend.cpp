#include "platform/fake/FakeWebViewBackend.h"

#include <algorithm>
#include <array>

namespace platform::fake {

namespace {

struct ErrorText {
    int code;
    const char* description;
};

constexpr std::array kErrorTexts = {
    ErrorText{UrlError::Cancelled, "cancelled"},
    ErrorText{UrlError::TimedOut, "The request timed out."},
    ErrorText{UrlError::UnsupportedUrl, "unsupported URL"},
    ErrorText{UrlError::CannotFindHost, "A server with the specified hostname could not be found."},
    ErrorText{UrlError::CannotConnectToHost, "Could not connect to the server."},
    ErrorText{UrlError::NetworkConnectionLost, "The network connection was lost."},
    ErrorText{UrlError::NotConnectedToInternet, "The Internet connection appears to be offline."},
};

WebError urlError(int code, const std::string& url) {
    WebError error;
    error.code = code;
    error.failingUrl = url;
    const auto text = std::find_if(kErrorTexts.begin(), kErrorTexts.end(),
                                   [code](const ErrorText& entry) { return entry.code == code; });
    error.description = text == kErrorTexts.end() ? "unknown error" : text->description;
    return error;
}

}  // namespace

FakeWebViewBackend::FakeWebViewBackend(std::shared_ptr<FakeWebViewSite> site)
    : WebViewNavigatorBackend(static_cast<WebViewNavigator::Engine&>(*this)), site_(std::move(site)) {
    if (!site_)
        site_ = std::make_shared<FakeWebViewSite>();
}

FakeWebViewBackend::~FakeWebViewBackend() = default;

std::string FakeWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    scripts_.push_back(script);
    // The page runs no script here; only the address of the committed page is known.
    return WebViewNavigator::isDocumentUrlScript(script) ? navigator_.committedUrl() : std::string();
}

bool FakeWebViewBackend::deliverNext() {
    while (!steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // A step that did something may have called a delegate that destroyed this backend.
        if (step())
            return true;
    }
    return false;
}

std::size_t FakeWebViewBackend::settle() {
    const std::weak_ptr<int> token = lifetime_;
    std::size_t ran = 0;
    while (ran < kMaxStepsPerSettle && alive(token) && deliverNext())
        ++ran;
    return ran;
}

void FakeWebViewBackend::clearLogs() {
    decisions_.clear();
    loads_.clear();
    scripts_.clear();
}

std::size_t FakeWebViewBackend::decisionAsked(const WebViewNavigation& navigation) {
    decisions_.push_back({navigation.request.url, navigation.request.headers, navigation.type, true});
    return decisions_.size() - 1;
}

// The first request goes to the site at the start; the answer, after any redirects, comes with the
// next step. A page shown from text reaches no site.
void FakeWebViewBackend::fetch(std::uint64_t id, const WebViewNavigation& navigation) {
    if (navigation.action != WebViewNavigationAction::Html)
        loads_.push_back(WebViewNavigator::withRegisteredUserAgent(navigation.request));
    steps_.push_back([this, id] { return finish(id); });
    navigator_.started(id, WebViewNavigator::Report::Now);
}

// The whole chain of redirects runs in this one step; each hop asks the decision again.
bool FakeWebViewBackend::finish(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return false;
    if (load->navigation.action == WebViewNavigationAction::Html) {
        navigator_.committed(id, load->navigation.request, 0);
        pageBody_ = load->navigation.html;
        navigator_.finished(id, WebViewNavigator::Report::Now);
        return true;
    }
    for (UrlRequest request = load->navigation.request;;) {
        const FakeWebPage& page = site_->pageFor(request.url);
        if (page.errorCode) {
            navigator_.failed(id, urlError(*page.errorCode, request.url), WebViewNavigator::Report::Now);
            return true;
        }
        if (page.redirectTo.empty()) {
            navigator_.committed(id, request, page.statusCode);
            pageBody_ = page.body;
            navigator_.finished(id, WebViewNavigator::Report::Now);
            return true;
        }
        request = WebViewNavigator::redirectedRequest(request, page.statusCode, page.redirectTo);
        // The decision may have ended the load, or released this backend.
        if (!navigator_.redirect(id, request, WebViewNavigator::Report::Now))
            return true;
        loads_.push_back(WebViewNavigator::withRegisteredUserAgent(request));
    }
}

}  // namespace platform::fake
