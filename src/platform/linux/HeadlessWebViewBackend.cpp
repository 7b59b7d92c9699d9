#include "platform/linux/HeadlessWebViewBackend.h"

#include <glib.h>

#include <algorithm>
#include <iterator>

#include "platform/Platform.h"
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

// The absolute address a redirect answer sends the request on to, resolved against the request's; none
// for any other answer (a redirect status without a usable Location is a page like any other).
std::optional<std::string> redirectTarget(const std::string& from, const UrlResponse& response) {
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    if (std::find(std::begin(kRedirects), std::end(kRedirects), response.statusCode) == std::end(kRedirects))
        return std::nullopt;
    const std::string* location = nullptr;
    for (const auto& [name, value] : response.headers)
        if (g_ascii_strcasecmp(name.c_str(), "Location") == 0)
            location = &value;
    if (!location || location->empty())
        return std::nullopt;
    // Escapes stay as the server wrote them, as the engine keeps them.
    constexpr auto kFlags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
                                                   G_URI_FLAGS_ENCODED_FRAGMENT | G_URI_FLAGS_HAS_PASSWORD);
    gchar* resolved = g_uri_resolve_relative(from.c_str(), location->c_str(), kFlags, nullptr);
    if (!resolved)
        return std::nullopt;
    std::string target = resolved;
    g_free(resolved);
    return target;
}

}  // namespace

HeadlessWebViewBackend::HeadlessWebViewBackend(LinuxRunLoop& loop) : LoopWebViewEngine(loop) {}

HeadlessWebViewBackend::~HeadlessWebViewBackend() = default;

void HeadlessWebViewBackend::loadRequest(const UrlRequest& request) {
    navigator_.navigate({request, NavigationType::Other, WebViewNavigationAction::Load, std::nullopt});
}

void HeadlessWebViewBackend::simulateNavigation(const std::string& url, NavigationType type,
                                                std::optional<NavigationFrame> frame) {
    UrlRequest request;
    request.url = url;
    navigator_.navigate({request, type, WebViewNavigationAction::Load, std::move(frame)});
}

std::string HeadlessWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    return WebViewNavigator::isDocumentUrlScript(script) ? navigator_.committedUrl() : std::string();
}

void HeadlessWebViewBackend::fetch(std::uint64_t id, const WebViewNavigation& navigation) {
    if (navigation.action == WebViewNavigationAction::Html) {
        post([this, id] {
            showHtml(id);
            return true;
        });
    } else {
        open(id, navigation.request);
    }
    navigator_.started(id, WebViewNavigator::Report::Now);
}

void HeadlessWebViewBackend::showHtml(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    const Bytes html = load->navigation.html;
    commit(id, 0, load->navigation.request.url);
    pageBody_ = html;
    finished(id);
}

// Each request of a load, its redirects included, is one transfer of the shared loader, which follows
// no redirect itself: the decision is asked for each one first.
void HeadlessWebViewBackend::open(std::uint64_t id, const UrlRequest& request) {
    fetch_.emplace();
    fetch_->id = id;
    HeadlessWebViewTransfer::Handlers handlers;
    handlers.response = [this, id](const UrlResponse& response) { answered(id, response); };
    handlers.data = [this, id](const Bytes& chunk) { received(id, chunk); };
    handlers.finish = [this, id] { finished(id); };
    handlers.fail = [this, id](const UrlError& error) { failed(id, error); };
    fetch_->transfer = std::make_shared<HeadlessWebViewTransfer>(std::move(handlers));
    UrlLoader* loader = platform::current().urlLoader;
    if (!loader) {
        post([this, id] {
            UrlError error;
            error.description = "no URL loader is installed";
            failed(id, error);
            return true;
        });
        return;
    }
    UrlRequest sent = WebViewNavigator::withRegisteredUserAgent(request);
    sent.followsRedirects = false;
    fetch_->transfer->open(*loader, sent);
}

void HeadlessWebViewBackend::answered(std::uint64_t id, const UrlResponse& response) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    const auto next = redirectTarget(load->navigation.request.url, response);
    if (!next) {
        commit(id, response.statusCode, response.url);
        return;
    }
    // The redirect's own body is not wanted; its transfer goes before the decision is asked.
    retire();
    const UrlRequest request =
        WebViewNavigator::redirectedRequest(load->navigation.request, response.statusCode, *next);
    if (navigator_.redirect(id, request, WebViewNavigator::Report::Now))
        open(id, request);
}

void HeadlessWebViewBackend::loadEnded(std::uint64_t id, bool) {
    releaseIo(id);
    if (fetch_ && fetch_->id == id)
        retire();
}

// The transfer may be the caller (a load ends inside its own callback), so it goes on a later turn.
void HeadlessWebViewBackend::retire() {
    if (!fetch_)
        return;
    if (auto transfer = std::move(fetch_->transfer)) {
        transfer->detach();
        loop_.post([transfer = std::move(transfer)] {});
    }
    fetch_.reset();
}

void HeadlessWebViewBackend::commit(std::uint64_t id, int statusCode, const std::string& url) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    const UrlRequest& request = load->navigation.request;
    navigator_.committed(id, committedRequest(request, url.empty() ? request.url : url), statusCode);
}

void HeadlessWebViewBackend::received(std::uint64_t id, const Bytes& chunk) {
    if (navigator_.load(id))
        pageBody_ += chunk;
}

void HeadlessWebViewBackend::finished(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (load && !load->committed)
        commit(id, 0, {});
    navigator_.finished(id, WebViewNavigator::Report::Now);
}

void HeadlessWebViewBackend::failed(std::uint64_t id, const UrlError& error) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (load)
        navigator_.failed(id, webErrorOf(error, load->navigation.request.url), WebViewNavigator::Report::Now);
}

}  // namespace platform
