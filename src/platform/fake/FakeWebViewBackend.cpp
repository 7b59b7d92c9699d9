#include "platform/fake/FakeWebViewBackend.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/Platform.h"
#include "platform/WebEngine.h"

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
    ErrorText{FakeWebViewBackend::kTooManyRedirects, "too many HTTP redirects"},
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

WebError cannotShow(const std::string& url) {
    WebError error;
    error.domain = WebError::kWebKitDomain;
    error.code = WebError::kCannotShowUrl;
    error.description = "The URL can't be shown";
    error.failingUrl = url;
    return error;
}

bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Only the status values that keep the method and body when following keep them, as in browsers.
UrlRequest redirected(const UrlRequest& from, const FakeWebPage& page) {
    UrlRequest next = from;
    next.url = page.redirectTo;
    if (page.statusCode != 307 && page.statusCode != 308) {
        next.method = "GET";
        next.body.reset();
    }
    return next;
}

std::string trimmedScript(const std::string& script) {
    const auto first = script.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    auto last = script.find_last_not_of(" \t\r\n;");
    return last == std::string::npos || last < first ? std::string() : script.substr(first, last - first + 1);
}

}  // namespace

FakeWebViewBackend::FakeWebViewBackend(std::shared_ptr<FakeWebViewSite> site) : site_(std::move(site)) {
    if (!site_)
        site_ = std::make_shared<FakeWebViewSite>();
}

FakeWebViewBackend::~FakeWebViewBackend() = default;

void FakeWebViewBackend::loadRequest(const UrlRequest& request) {
    navigate({request, NavigationType::Other, WebViewHistory::Move::Forward, {}});
}

void FakeWebViewBackend::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    UrlRequest request;
    request.url = htmlPageUrl(baseUrl);
    navigate({request, NavigationType::Other, WebViewHistory::Move::Forward, html});
}

void FakeWebViewBackend::reload() {
    auto request = history_.current();
    if (!request && lastNavigation_)
        request = lastNavigation_->request;
    if (request)
        navigate({*request, NavigationType::Reload, WebViewHistory::Move::Reload, {}});
}

void FakeWebViewBackend::goBack() {
    if (auto previous = history_.previous())
        navigate({*previous, NavigationType::BackForward, WebViewHistory::Move::Back, {}});
}

void FakeWebViewBackend::simulateNavigation(const std::string& url, NavigationType type) {
    UrlRequest request;
    request.url = url;
    navigate({request, type, WebViewHistory::Move::Forward, {}});
}

void FakeWebViewBackend::stopLoading() {
    cancelCurrent();
}

std::string FakeWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    scripts_.push_back(script);
    // The page runs no script here; only the address of the committed page is known.
    return trimmedScript(script) == "document.URL" ? committedUrl_ : std::string();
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

void FakeWebViewBackend::navigate(Navigation navigation) {
    const std::weak_ptr<int> token = lifetime_;
    const bool goAhead = decide(navigation);
    if (alive(token) && goAhead)
        go(std::move(navigation));
}

bool FakeWebViewBackend::decide(const Navigation& navigation) {
    // A navigation asked for while this decision runs takes the place of this one, whatever it answers.
    const auto serial = ++navigationSerial_;
    const std::size_t entry = decisions_.size();
    decisions_.push_back({navigation.request.url, navigation.request.headers, navigation.type, true});
    if (!delegate_)
        return true;
    const std::weak_ptr<int> token = lifetime_;
    const bool answer = delegate_->webViewShouldStartLoad(navigation.request, navigation.type);
    if (!alive(token))
        return false;
    decisions_[entry].answer = answer;
    return answer && serial == navigationSerial_;
}

void FakeWebViewBackend::go(Navigation navigation) {
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    if (kind == WebViewUrlKind::CannotShow && !navigation.html) {
        queueFailure(cannotShow(navigation.request.url));
        return;
    }
    cancelCurrent();
    // A reload never repeats an in-page command, so the command's address is not remembered.
    if (kind != WebViewUrlKind::PseudoHost)
        lastNavigation_ = navigation;
    const std::uint64_t id = nextLoadId_++;
    current_ = Load{id, std::move(navigation), false};
    steps_.push_back([this, id] { return start(id); });
}

void FakeWebViewBackend::cancelCurrent() {
    if (!current_)
        return;
    // A load that has not reported its start goes without a word; a started one reports the cancel.
    if (current_->started)
        queueFailure(urlError(UrlError::Cancelled, current_->navigation.request.url));
    current_.reset();
}

bool FakeWebViewBackend::start(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return false;
    current_->started = true;
    const UrlRequest& request = current_->navigation.request;
    if (!current_->navigation.html && classifyWebViewUrl(request.url) == WebViewUrlKind::Network)
        loads_.push_back(withEngineHeaders(request));
    steps_.push_back([this, id] { return finish(id); });
    if (delegate_)
        delegate_->webViewDidStartLoad();
    return true;
}

bool FakeWebViewBackend::finish(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return false;
    const Load load = std::move(*current_);
    current_.reset();
    const Outcome outcome = fetch(load);
    if (outcome.error) {
        if (delegate_)
            delegate_->webViewDidFailLoad(*outcome.error);
        return true;
    }
    commit(load, outcome);
    if (delegate_)
        delegate_->webViewDidFinishLoad();
    return true;
}

FakeWebViewBackend::Outcome FakeWebViewBackend::fetch(const Load& load) {
    Outcome outcome;
    UrlRequest request = load.navigation.request;
    if (load.navigation.html) {
        outcome.committed = request;
        outcome.body = *load.navigation.html;
        return outcome;
    }
    for (int hop = 0;; ++hop) {
        const WebViewUrlKind kind = classifyWebViewUrl(request.url);
        if (kind == WebViewUrlKind::PseudoHost) {
            outcome.error = urlError(UrlError::CannotFindHost, request.url);
            return outcome;
        }
        if (kind == WebViewUrlKind::Blank && hop == 0) {
            outcome.committed = request;
            return outcome;
        }
        if (kind != WebViewUrlKind::Network) {
            outcome.error = urlError(UrlError::UnsupportedUrl, request.url);
            return outcome;
        }
        if (hop > 0)
            loads_.push_back(withEngineHeaders(request));
        const FakeWebPage& page = site_->pageFor(request.url);
        if (page.errorCode) {
            outcome.error = urlError(*page.errorCode, request.url);
            return outcome;
        }
        if (page.redirectTo.empty()) {
            outcome.committed = request;
            outcome.statusCode = page.statusCode;
            outcome.body = page.body;
            return outcome;
        }
        if (hop == kMaxRedirects) {
            outcome.error = urlError(kTooManyRedirects, request.url);
            return outcome;
        }
        request = redirected(request, page);
    }
}

void FakeWebViewBackend::commit(const Load& load, const Outcome& outcome) {
    committedUrl_ = outcome.committed.url;
    pageStatusCode_ = outcome.statusCode;
    pageBody_ = outcome.body;
    history_.commit(load.navigation.move, outcome.committed);
}

UrlRequest FakeWebViewBackend::withEngineHeaders(UrlRequest request) const {
    const WebEngine* engine = platform::current().webEngine;
    const std::string agent = engine ? engine->registeredUserAgent() : std::string();
    const bool given = std::any_of(request.headers.begin(), request.headers.end(),
                                   [](const auto& header) { return sameName(header.first, "User-Agent"); });
    if (!agent.empty() && !given)
        request.headers.emplace_back("User-Agent", agent);
    return request;
}

void FakeWebViewBackend::queueFailure(WebError error) {
    steps_.push_back([this, error = std::move(error)] {
        if (delegate_)
            delegate_->webViewDidFailLoad(error);
        return true;
    });
}

}  // namespace platform::fake
