#include "platform/linux/LoaderPageFetch.h"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/HeadlessWebViewTransfer.h"

namespace platform {

namespace {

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

LoaderPageFetch::LoaderPageFetch(LinuxRunLoop& loop, WebViewNavigator& navigator, std::uint64_t loadId,
                                 Handlers handlers)
    : loop_(loop), navigator_(navigator), loadId_(loadId), handlers_(std::move(handlers)) {}

LoaderPageFetch::~LoaderPageFetch() {
    retire();
}

void LoaderPageFetch::start(const UrlRequest& request) {
    open(request);
}

// Each request of the page, its redirects included, is one transfer of the loader.
void LoaderPageFetch::open(const UrlRequest& request) {
    UrlLoader* loader = platform::current().urlLoader;
    if (!loader) {
        loop_.post([token = std::weak_ptr<int>(lifetime_), this] {
            if (token.expired())
                return;
            UrlError error;
            error.description = "no URL loader is installed";
            if (auto failed = handlers_.failed)
                failed(error);
        });
        return;
    }
    HeadlessWebViewTransfer::Handlers handlers;
    handlers.response = [this](const UrlResponse& response) { answer(response); };
    handlers.data = [this](const Bytes& chunk) {
        if (auto data = handlers_.data)
            data(chunk);
    };
    handlers.finish = [this] {
        if (auto finished = handlers_.finished)
            finished();
    };
    handlers.fail = [this](const UrlError& error) {
        if (auto failed = handlers_.failed)
            failed(error);
    };
    transfer_ = std::make_shared<HeadlessWebViewTransfer>(std::move(handlers));
    UrlRequest sent = handlers_.prepare ? handlers_.prepare(request) : request;
    sent.followsRedirects = false;
    transfer_->open(*loader, sent);
}

void LoaderPageFetch::answer(const UrlResponse& response) {
    const WebViewNavigator::Load* load = navigator_.load(loadId_);
    if (!load)
        return;
    const auto next = redirectTarget(load->navigation.request.url, response);
    if (!next) {
        if (auto answered = handlers_.answered)
            answered(response);
        return;
    }
    // The redirect's own body is not wanted; its transfer goes before the decision is asked.
    retire();
    const UrlRequest request =
        WebViewNavigator::redirectedRequest(load->navigation.request, response.statusCode, *next);
    // A redirect the navigator does not follow has ended the load, and may have released this fetch.
    if (navigator_.redirect(loadId_, request, WebViewNavigator::Report::Now))
        open(request);
}

// The transfer may be the caller (a load ends inside its own callback), so it goes on a later turn.
void LoaderPageFetch::retire() {
    if (auto transfer = std::move(transfer_)) {
        transfer->detach();
        loop_.post([transfer = std::move(transfer)] {});
    }
}

}  // namespace platform
