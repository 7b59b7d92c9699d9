/*
 * Fetches pages for the navigator and reports their progress back to it under the load's id.
 * fetch() either posts the given HTML to the loop or starts a page fetch, whose answer, data and
 * end arrive at commit(), received() and finished(). Those steps look the load up again by its id,
 * because it may have ended in the meantime, and a late chunk must not reach the page body.
 */
#include "platform/linux/HeadlessWebViewBackend.h"

namespace platform {

namespace {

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

HeadlessWebViewBackend::HeadlessWebViewBackend(LinuxRunLoop& loop)
    : LoopWebViewEngine(loop), WebViewNavigatorBackend(static_cast<LoopWebViewEngine&>(*this)) {}

HeadlessWebViewBackend::~HeadlessWebViewBackend() = default;

std::string HeadlessWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    // Other scripts get an empty string, as nothing is evaluated.
    return WebViewNavigator::isDocumentUrlScript(script) ? navigator_.committedUrl() : std::string();
}

void HeadlessWebViewBackend::fetch(std::uint64_t id, const WebViewNavigation& navigation) {
    if (navigation.action == WebViewNavigationAction::Html) {
        // Posted instead of called directly, so that the load is reported as started before its
        // page is committed.
        post([this, id] {
            showHtml(id);
            return true;
        });
        navigator_.started(id, WebViewNavigator::Report::Now);
        return;
    }
    LoaderPageFetch::Handlers handlers;
    handlers.prepare = [](UrlRequest request) {
        return WebViewNavigator::withRegisteredUserAgent(std::move(request));
    };
    handlers.answered = [this, id](const UrlResponse& response) {
        commit(id, response.statusCode, response.url);
    };
    handlers.data = [this, id](const Bytes& chunk) { received(id, chunk); };
    handlers.finished = [this, id] { finished(id); };
    handlers.failed = [this, id](const UrlError& error) { failed(id, error); };
    // The handlers carry the id, so a late call is matched to its own load and not to a newer one.
    // The assignment also drops the fetch held before.
    fetch_ = std::make_unique<LoaderPageFetch>(loop_, navigator_, id, std::move(handlers));
    fetch_->start(navigation.request);
    navigator_.started(id, WebViewNavigator::Report::Now);
}

void HeadlessWebViewBackend::showHtml(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    // Copied first, because commit() hands control to the navigator and the load is not to be used
    // after that.
    const Bytes html = load->navigation.html;
    commit(id, 0, load->navigation.request.url);
    // Set after the commit, since pageCommitted() empties the body.
    pageBody_ = html;
    finished(id);
}

void HeadlessWebViewBackend::loadEnded(std::uint64_t id, bool) {
    releaseIo(id);
    // A newer load may already have put its own fetch here, and the end of an older one must leave
    // that running.
    if (fetch_ && fetch_->loadId() == id)
        fetch_.reset();
}

void HeadlessWebViewBackend::commit(std::uint64_t id, int statusCode, const std::string& url) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    const UrlRequest& request = load->navigation.request;
    // An empty address stands for the requested one, which keeps the request's method and body.
    navigator_.committed(id, committedRequest(request, url.empty() ? request.url : url), statusCode);
}

void HeadlessWebViewBackend::received(std::uint64_t id, const Bytes& chunk) {
    if (navigator_.load(id))
        pageBody_ += chunk;
}

void HeadlessWebViewBackend::finished(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    // A load that ends without an answer is committed here with status 0, so its finish still
    // follows a commit.
    if (load && !load->committed)
        commit(id, 0, {});
    navigator_.finished(id, WebViewNavigator::Report::Now);
}

void HeadlessWebViewBackend::failed(std::uint64_t id, const UrlError& error) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    // The error needs the requested address from the load, so a load that is gone reports nothing.
    if (load)
        navigator_.failed(id, WebViewNavigator::loadError(error, load->navigation.request.url),
                          WebViewNavigator::Report::Now);
}

}  // namespace platform
