// The loads that WebKit cannot make as asked: a request that names cookies of its own. WebKit's network
// stack keeps a Cookie header only from its own cookie jar, so such a request is fetched by the app's
// loader instead (its cookies go with the store's, to their own origin only, each redirect decided as
// WebKit's are) and WebKit then shows the answer as the page of the address it came from. The answer's
// cookies reach WebKit through the store before the page is shown.
#include <algorithm>
#include <cctype>

#include "platform/gtk/GtkUserAgentText.h"
#include "platform/gtk/GtkWebEngine.h"
#include "platform/gtk/GtkWebViewBackend.h"

namespace platform {

namespace {

// The charset parameter of an answer's Content-Type, "" without one.
std::string charsetOf(const UrlResponse& response) {
    const std::string* type = nullptr;
    for (const auto& [name, value] : response.headers)
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            type = &value;
    if (!type)
        return "";
    std::string lower = *type;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = lower.find("charset=");
    if (at == std::string::npos)
        return "";
    std::string charset = type->substr(at + 8, type->find(';', at) - at - 8);
    std::erase(charset, '"');
    return charset;
}

}  // namespace

UrlRequest GtkWebViewBackend::asWebKitSendsIt(UrlRequest request) const {
    const std::string* own = WebViewNavigator::headerValue(request, "User-Agent");
    const std::string agent = GtkUserAgentText::forWebKit(own ? *own : engine_.currentUserAgent());
    std::erase_if(request.headers, [](const auto& header) {
        return g_ascii_strcasecmp(header.first.c_str(), "User-Agent") == 0;
    });
    request.headers.emplace_back("User-Agent", agent);
    return request;
}

void GtkWebViewBackend::fetchWithOwnCookies(std::uint64_t id, const UrlRequest& request) {
    fetch_->stage = Stage::Fetching;
    LoaderPageFetch::Handlers handlers;
    handlers.prepare = [this](UrlRequest sent) { return asWebKitSendsIt(std::move(sent)); };
    handlers.answered = [this, id](const UrlResponse& response) {
        if (fetch_ && fetch_->id == id)
            fetch_->answer = response;
    };
    handlers.data = [this, id](const Bytes& chunk) {
        if (fetch_ && fetch_->id == id)
            fetch_->body += chunk;
    };
    handlers.finished = [this, id] { showFetched(id); };
    handlers.failed = [this, id](const UrlError& error) {
        if (const WebViewNavigator::Load* load = navigator_.load(id))
            navigator_.failed(id, WebViewNavigator::loadError(error, load->navigation.request.url),
                              WebViewNavigator::Report::Now);
    };
    fetch_->page = std::make_unique<LoaderPageFetch>(loop_, navigator_, id, std::move(handlers));
    fetch_->page->start(request);
    navigator_.started(id, WebViewNavigator::Report::Now);
}

void GtkWebViewBackend::showFetched(std::uint64_t id) {
    if (!fetch_ || fetch_->id != id || fetch_->stage != Stage::Fetching ||
        waitingForCookies(&GtkWebViewBackend::showFetched, id))
        return;
    const WebViewNavigator::Load* load = navigator_.load(id);
    const std::string url = fetch_->answer.url.empty() ? load->navigation.request.url : fetch_->answer.url;
    const std::string charset = charsetOf(fetch_->answer);
    fetch_->stage = Stage::Handed;
    fetch_->shownFromFetch = true;
    GBytes* bytes = g_bytes_new(fetch_->body.data(), fetch_->body.size());
    webkit_web_view_load_bytes(view_, bytes,
                               fetch_->answer.mimeType.empty() ? nullptr : fetch_->answer.mimeType.c_str(),
                               charset.empty() ? nullptr : charset.c_str(), url.c_str());
    g_bytes_unref(bytes);
    armTimeout(id);
}

}  // namespace platform
