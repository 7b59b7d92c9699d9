#include "platform/gtk/GtkWebViewBackend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/gtk/GtkCookieSync.h"
#include "platform/gtk/GtkUserAgentText.h"
#include "platform/gtk/GtkWebEngine.h"
#include "platform/gtk/GtkWebViewPostForm.h"

namespace platform {

namespace {

// What a navigation waits for before WebKit has answered, when its request names no time-out.
constexpr double kDefaultTimeoutSeconds = 60;

bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

const std::string* ownUserAgent(const UrlRequest& request) {
    for (const auto& [name, value] : request.headers)
        if (sameName(name, "User-Agent"))
            return &value;
    return nullptr;
}

std::string trimmedScript(const std::string& script) {
    const auto first = script.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = script.find_last_not_of(" \t\r\n;");
    return last == std::string::npos || last < first ? std::string() : script.substr(first, last - first + 1);
}

WebError failure(const char* domain, int code, const char* description, const std::string& url) {
    WebError error;
    error.domain = domain;
    error.code = code;
    error.description = description;
    error.failingUrl = url;
    return error;
}

}  // namespace

GtkWebViewBackend::GtkWebViewBackend(LinuxRunLoop& loop, GtkWebEngine& engine, GtkCookieSync* cookieSync)
    : loop_(loop), engine_(engine), cookieSync_(cookieSync) {
    WebKitSettings* settings = webkit_settings_new();
    if (WebKitWebView* related = engine_.liveWebView())
        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings, nullptr));
    else
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(),
                                             "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(view_);
    engine_.addLiveWebView(view_);
    applyUserAgent(nullptr);
    agentObservation_ = engine_.observeUserAgent([this] {
        if (!current_)
            applyUserAgent(nullptr);
    });
    connectSignals();
}

GtkWebViewBackend::~GtkWebViewBackend() {
    lifetime_.reset();
    agentObservation_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    engine_.removeLiveWebView(view_);
    // The mirror may still hold the widget in its container; destroying it takes it out of there.
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
}

void GtkWebViewBackend::applyUserAgent(const UrlRequest* request) {
    const std::string* own = request ? ownUserAgent(*request) : nullptr;
    const std::string agent = GtkUserAgentText::forWebKit(own ? *own : engine_.currentUserAgent());
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    const char* now = webkit_settings_get_user_agent(settings);
    if (!now || agent != now)
        webkit_settings_set_user_agent(settings, agent.c_str());
}

void GtkWebViewBackend::loadRequest(const UrlRequest& request) {
    navigate({request, NavigationType::Other, Action::Load, {}});
}

void GtkWebViewBackend::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    UrlRequest request;
    request.url = htmlPageUrl(baseUrl);
    navigate({request, NavigationType::Other, Action::Html, html});
}

void GtkWebViewBackend::reload() {
    // WebKit reloads only a committed page; before the first commit the last navigation is asked again.
    if (!committedUrl_.empty())
        navigate({committedRequest_, NavigationType::Reload, Action::Reload, {}});
    else if (lastNavigation_)
        navigate({lastNavigation_->request, NavigationType::Reload, Action::Load, {}});
}

void GtkWebViewBackend::goBack() {
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_));
    if (!item)
        return;
    UrlRequest request;
    request.url = webkit_back_forward_list_item_get_uri(item);
    navigate({request, NavigationType::BackForward, Action::Back, {}});
}

bool GtkWebViewBackend::canGoBack() const {
    return webkit_web_view_can_go_back(view_);
}

void GtkWebViewBackend::stopLoading() {
    pagePending_.reset();
    cancelCurrent(true);
}

std::string GtkWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    if (trimmedScript(script) == "document.URL")
        return committedUrl_;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return "";
}

void GtkWebViewBackend::setContentOffset(double x, double y) {
    contentOffset_ = {x, y};
    if (committedUrl_.empty())
        return;
    char script[96];
    std::snprintf(script, sizeof script, "window.scrollTo(%.17g, %.17g);", x, y);
    webkit_web_view_evaluate_javascript(view_, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkWebViewBackend::navigate(Navigation navigation) {
    const std::weak_ptr<int> token = lifetime_;
    const bool goAhead = decide(navigation);
    if (!token.expired() && goAhead)
        go(std::move(navigation));
}

bool GtkWebViewBackend::decide(const Navigation& navigation) {
    // A navigation asked for while this decision runs takes the place of this one, whatever it answers.
    const auto serial = ++navigationSerial_;
    if (!delegate_)
        return true;
    const std::weak_ptr<int> token = lifetime_;
    const bool answer = delegate_->webViewShouldStartLoad(navigation.request, navigation.type);
    return !token.expired() && answer && serial == navigationSerial_;
}

void GtkWebViewBackend::go(Navigation navigation) {
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    if (kind == WebViewUrlKind::CannotShow && navigation.action != Action::Html) {
        postFailure(failure(WebError::kWebKitDomain, WebError::kCannotShowUrl, "The URL can't be shown",
                            navigation.request.url));
        return;
    }
    const bool local = kind == WebViewUrlKind::PseudoHost && navigation.action != Action::Html;
    if (navigation.action == Action::Page && !local) {
        pagePending_ = std::move(navigation);
        return;
    }
    pagePending_.reset();
    cancelCurrent(true);
    // A reload never repeats an in-page command, so the command's address is not remembered.
    if (!local)
        lastNavigation_ = navigation;
    const std::uint64_t id = nextLoadId_++;
    current_.emplace();
    current_->id = id;
    current_->navigation = std::move(navigation);
    current_->local = local;
    current_->io = loop_.beginIo();
    post([this, id, local] { local ? startLocal(id) : handOff(id); });
}

void GtkWebViewBackend::cancelCurrent(bool stopEngine) {
    if (!current_)
        return;
    // A load that has not reported its start goes without a word; a started one reports the cancel.
    if (current_->stage == Stage::Started)
        postFailure(
            failure(UrlError::kDomain, UrlError::Cancelled, "cancelled", current_->navigation.request.url));
    const bool engineHasIt = !current_->local && current_->stage != Stage::Waiting;
    current_.reset();
    if (stopEngine && engineHasIt)
        webkit_web_view_stop_loading(view_);
}

void GtkWebViewBackend::startLocal(std::uint64_t id) {
    if (!current_ || current_->id != id)
        return;
    current_->stage = Stage::Started;
    post([this] {
        if (delegate_)
            delegate_->webViewDidStartLoad();
    });
    post([this, id] {
        if (!current_ || current_->id != id)
            return;
        const auto load = takeCurrent();
        if (delegate_)
            delegate_->webViewDidFailLoad(failure(UrlError::kDomain, UrlError::CannotFindHost,
                                                  "A server with the specified hostname could not be found.",
                                                  load->navigation.request.url));
    });
}

void GtkWebViewBackend::handOff(std::uint64_t id) {
    if (!current_ || current_->id != id || current_->stage != Stage::Waiting)
        return;
    if (cookieSync_ && !cookieSync_->settled()) {
        cookieSync_->afterSettled([this, id, token = std::weak_ptr<int>(lifetime_)] {
            if (!token.expired())
                handOff(id);
        });
        return;
    }
    handToEngine(*current_);
}

void GtkWebViewBackend::handToEngine(Load& load) {
    const UrlRequest& request = load.navigation.request;
    applyUserAgent(&request);
    load.stage = Stage::Handed;
    switch (load.navigation.action) {
        case Action::Reload:
            webkit_web_view_reload(view_);
            break;
        case Action::Back:
            webkit_web_view_go_back(view_);
            break;
        case Action::Html:
            webkit_web_view_load_html(view_, load.navigation.html.c_str(),
                                      request.url == "about:blank" ? nullptr : request.url.c_str());
            break;
        default:
            if (GtkWebViewPostForm::needsForm(request)) {
                load.stage = Stage::Posting;
                webkit_web_view_load_html(view_, GtkWebViewPostForm::page(request).c_str(), nullptr);
                break;
            }
            WebKitURIRequest* engineRequest = webkit_uri_request_new(request.url.c_str());
            SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest);
            // WebKit sends the agent of the view's settings, set above, whatever the request says.
            for (const auto& [name, value] : request.headers)
                if (headers && !sameName(name, "User-Agent"))
                    soup_message_headers_replace(headers, name.c_str(), value.c_str());
            webkit_web_view_load_request(view_, engineRequest);
            g_object_unref(engineRequest);
    }
    armTimeout(load);
}

void GtkWebViewBackend::armTimeout(Load& load) {
    const double given = load.navigation.request.timeoutSeconds;
    const double seconds = given > 0 ? given : kDefaultTimeoutSeconds;
    const std::uint64_t id = load.id;
    load.timeout = TimerHandle(loop_, loop_.addTimer(seconds, [this, id] {
        if (!current_ || current_->id != id)
            return;
        const auto timedOut = takeCurrent();
        webkit_web_view_stop_loading(view_);
        postFailure(failure(UrlError::kDomain, UrlError::TimedOut, "The request timed out.",
                            timedOut->navigation.request.url));
    }));
}

std::optional<GtkWebViewBackend::Load> GtkWebViewBackend::takeCurrent() {
    std::optional<Load> load = std::move(current_);
    current_.reset();
    return load;
}

void GtkWebViewBackend::post(std::function<void()> work) {
    loop_.post([token = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
        if (!token.expired())
            work();
    });
}

void GtkWebViewBackend::postFailure(WebError error) {
    post([this, error = std::move(error)] {
        if (delegate_)
            delegate_->webViewDidFailLoad(error);
    });
}

}  // namespace platform
