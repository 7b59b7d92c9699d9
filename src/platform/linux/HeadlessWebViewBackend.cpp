#include "platform/linux/HeadlessWebViewBackend.h"

#include <algorithm>
#include <cctype>

#include "platform/Platform.h"
#include "platform/WebEngine.h"
#include "platform/linux/HeadlessWebViewTransfer.h"

namespace platform {

namespace {

WebError webErrorOf(const UrlError& error, const std::string& url) {
    WebError result;
    result.domain = error.domain;
    result.code = error.code;
    result.description = error.description;
    result.failingUrl = url;
    return result;
}

UrlError loadError(int code, const char* description) {
    UrlError error;
    error.code = code;
    error.description = description;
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

std::string trimmedScript(const std::string& script) {
    const auto first = script.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = script.find_last_not_of(" \t\r\n;");
    return last == std::string::npos || last < first ? std::string() : script.substr(first, last - first + 1);
}

// The request that shows a committed page again. After a redirect the loader has fetched the final
// address, so the page is shown again with a plain GET of it.
UrlRequest committedRequest(const UrlRequest& request, const std::string& url) {
    if (url == request.url)
        return request;
    UrlRequest again = request;
    again.url = url;
    again.method = "GET";
    again.body.reset();
    return again;
}

}  // namespace

HeadlessWebViewBackend::HeadlessWebViewBackend(LinuxRunLoop& loop) : loop_(loop) {}

HeadlessWebViewBackend::~HeadlessWebViewBackend() = default;

void HeadlessWebViewBackend::loadRequest(const UrlRequest& request) {
    navigate({request, NavigationType::Other, WebViewHistory::Move::Forward, {}});
}

void HeadlessWebViewBackend::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    UrlRequest request;
    request.url = htmlPageUrl(baseUrl);
    navigate({request, NavigationType::Other, WebViewHistory::Move::Forward, html});
}

void HeadlessWebViewBackend::reload() {
    auto request = history_.current();
    if (!request && lastNavigation_)
        request = lastNavigation_->request;
    if (request)
        navigate({*request, NavigationType::Reload, WebViewHistory::Move::Reload, {}});
}

void HeadlessWebViewBackend::goBack() {
    if (auto previous = history_.previous())
        navigate({*previous, NavigationType::BackForward, WebViewHistory::Move::Back, {}});
}

void HeadlessWebViewBackend::simulateNavigation(const std::string& url, NavigationType type) {
    UrlRequest request;
    request.url = url;
    navigate({request, type, WebViewHistory::Move::Forward, {}});
}

void HeadlessWebViewBackend::stopLoading() {
    cancelCurrent();
}

std::string HeadlessWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    return trimmedScript(script) == "document.URL" ? committedUrl_ : std::string();
}

void HeadlessWebViewBackend::navigate(Navigation navigation) {
    const std::weak_ptr<int> token = lifetime_;
    const bool goAhead = decide(navigation);
    if (!token.expired() && goAhead)
        go(std::move(navigation));
}

bool HeadlessWebViewBackend::decide(const Navigation& navigation) {
    // A navigation asked for while this decision runs takes the place of this one, whatever it answers.
    const auto serial = ++navigationSerial_;
    if (!delegate_)
        return true;
    const std::weak_ptr<int> token = lifetime_;
    const bool answer = delegate_->webViewShouldStartLoad(navigation.request, navigation.type);
    return !token.expired() && answer && serial == navigationSerial_;
}

void HeadlessWebViewBackend::go(Navigation navigation) {
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    if (kind == WebViewUrlKind::CannotShow && !navigation.html) {
        postFailure(cannotShow(navigation.request.url));
        return;
    }
    cancelCurrent();
    // A reload never repeats an in-page command, so the command's address is not remembered.
    if (kind != WebViewUrlKind::PseudoHost)
        lastNavigation_ = navigation;
    const std::uint64_t id = nextLoadId_++;
    current_.emplace();
    current_->id = id;
    current_->navigation = std::move(navigation);
    current_->io = loop_.beginIo();
    post([this, id] { start(id); });
}

void HeadlessWebViewBackend::cancelCurrent() {
    if (!current_)
        return;
    // A load that has not reported its start goes without a word; a started one reports the cancel.
    if (current_->started)
        postFailure(
            webErrorOf(loadError(UrlError::Cancelled, "cancelled"), current_->navigation.request.url));
    retire(*current_);
    current_.reset();
}

void HeadlessWebViewBackend::start(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return;
    current_->started = true;
    const std::string url = current_->navigation.request.url;
    if (current_->navigation.html) {
        post([this, id] { showHtml(id); });
        if (delegate_)
            delegate_->webViewDidStartLoad();
        return;
    }
    switch (classifyWebViewUrl(url)) {
        case WebViewUrlKind::PseudoHost:
            post([this, id] {
                failed(id, loadError(UrlError::CannotFindHost,
                                     "A server with the specified hostname could not be found."));
            });
            break;
        case WebViewUrlKind::Blank:
            post([this, id, url] {
                commit(id, 0, url);
                finished(id);
            });
            break;
        default:
            openTransfer(*current_);
    }
    if (delegate_)
        delegate_->webViewDidStartLoad();
}

void HeadlessWebViewBackend::openTransfer(Load& load) {
    const std::uint64_t id = load.id;
    HeadlessWebViewTransfer::Handlers handlers;
    handlers.response = [this, id](const UrlResponse& response) {
        commit(id, response.statusCode, response.url);
    };
    handlers.data = [this, id](const Bytes& chunk) { received(id, chunk); };
    handlers.finish = [this, id] { finished(id); };
    handlers.fail = [this, id](const UrlError& error) { failed(id, error); };
    load.transfer = std::make_shared<HeadlessWebViewTransfer>(std::move(handlers));
    UrlLoader* loader = platform::current().urlLoader;
    if (!loader) {
        post([this, id] { failed(id, loadError(UrlError::Unknown, "no URL loader is installed")); });
        return;
    }
    load.transfer->open(*loader, withEngineHeaders(load.navigation.request));
}

void HeadlessWebViewBackend::showHtml(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return;
    const Bytes html = current_->navigation.html.value_or(Bytes());
    commit(id, 0, current_->navigation.request.url);
    pageBody_ = html;
    finished(id);
}

void HeadlessWebViewBackend::commit(std::uint64_t id, int statusCode, const std::string& url) {
    if (!current_ || current_->id != id || current_->committed)
        return;
    current_->committed = true;
    committedUrl_ = url.empty() ? current_->navigation.request.url : url;
    pageStatusCode_ = statusCode;
    pageBody_.clear();
    history_.commit(current_->navigation.move, committedRequest(current_->navigation.request, committedUrl_));
}

void HeadlessWebViewBackend::received(std::uint64_t id, const Bytes& chunk) {
    if (current_ && current_->id == id)
        pageBody_ += chunk;
}

void HeadlessWebViewBackend::finished(std::uint64_t id) {
    if (current_ && current_->id == id && !current_->committed)
        commit(id, 0, {});
    if (!takeLoad(id))
        return;
    if (delegate_)
        delegate_->webViewDidFinishLoad();
}

void HeadlessWebViewBackend::failed(std::uint64_t id, const UrlError& error) {
    auto load = takeLoad(id);
    if (!load)
        return;
    if (delegate_)
        delegate_->webViewDidFailLoad(webErrorOf(error, load->navigation.request.url));
}

std::optional<HeadlessWebViewBackend::Load> HeadlessWebViewBackend::takeLoad(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return std::nullopt;
    std::optional<Load> load = std::move(current_);
    current_.reset();
    retire(*load);
    return load;
}

// The transfer may be the caller (a load ends inside its own callback), so it goes on a later turn.
void HeadlessWebViewBackend::retire(Load& load) {
    if (!load.transfer)
        return;
    load.transfer->detach();
    loop_.post([transfer = std::move(load.transfer)] {});
}

UrlRequest HeadlessWebViewBackend::withEngineHeaders(UrlRequest request) const {
    const WebEngine* engine = platform::current().webEngine;
    const std::string agent = engine ? engine->registeredUserAgent() : std::string();
    const bool given = std::any_of(request.headers.begin(), request.headers.end(),
                                   [](const auto& header) { return sameName(header.first, "User-Agent"); });
    if (!agent.empty() && !given)
        request.headers.emplace_back("User-Agent", agent);
    return request;
}

void HeadlessWebViewBackend::post(std::function<void()> work) {
    loop_.post([token = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
        if (!token.expired())
            work();
    });
}

void HeadlessWebViewBackend::postFailure(WebError error) {
    post([this, error = std::move(error)] {
        if (delegate_)
            delegate_->webViewDidFailLoad(error);
    });
}

}  // namespace platform
