/*
 * Carries the shared navigator's loads to a WebKit view and records in fetch_ how far WebKit has
 * got with the one in flight. A navigation goes to the navigator, which comes back through
 * loadBegan, fetch and loadEnded; handOff waits for cookies, then handToEngine picks the WebKit
 * call and arms the time-out. WebKit's later signals are matched against the stage in fetch_, so
 * it is set before WebKit is called. Steps that run later carry the load's id and do nothing once
 * that load has ended.
 */
#include "platform/gtk/GtkWebViewBackend.h"

#include <cstdio>

#include "platform/gtk/GtkCookieSync.h"
#include "platform/gtk/GtkUserAgentText.h"
#include "platform/gtk/GtkWebEngine.h"
#include "platform/gtk/GtkWebViewPostForm.h"

namespace platform {

namespace {

// What a navigation waits for before WebKit has answered, when its request names no time-out.
constexpr double kDefaultTimeoutSeconds = 60;

}  // namespace

GtkWebViewBackend::GtkWebViewBackend(LinuxRunLoop& loop, GtkWebEngine& engine, GtkCookieSync* cookieSync)
    : LoopWebViewEngine(loop), engine_(engine), cookieSync_(cookieSync) {
    // Each view has settings of its own, because applyUserAgent writes a single load's agent into
    // them and other views must not send it.
    WebKitSettings* settings = webkit_settings_new();
    if (WebKitWebView* related = engine_.liveWebView())
        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings, nullptr));
    else
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(),
                                             "settings", settings, nullptr));
    g_object_unref(settings);
    // A new widget's reference is floating; sinking it makes the backend an owner, so the view
    // stays valid in or out of a container until the destructor's unref.
    g_object_ref_sink(view_);
    engine_.addLiveWebView(view_);
    applyUserAgent(nullptr);
    // During a load the settings may hold the agent that its request named, so they are left
    // alone; the next load handed to WebKit picks up the new agent.
    agentObservation_ = engine_.observeUserAgent([this] {
        if (!navigator_.isLoading())
            applyUserAgent(nullptr);
    });
    connectSignals();
}

GtkWebViewBackend::~GtkWebViewBackend() {
    // Expires the lifetime tokens first, so that cookie and frame-check callbacks still queued see
    // that the backend is gone.
    endLifetime();
    agentObservation_.reset();
    // Checks still on their way hand their decisions back to WebKit, without this backend.
    g_cancellable_cancel(frameChecks_);
    g_object_unref(frameChecks_);
    // Disconnected before the widget is destroyed, so that no WebKit signal reaches a
    // half-destroyed backend.
    g_signal_handlers_disconnect_by_data(view_, this);
    engine_.removeLiveWebView(view_);
    // The mirror may still hold the widget in its container; destroying it takes it out of there.
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
}

// A null request means no particular load, which gives the engine's current agent. A request's own
// User-Agent header goes before that one.
void GtkWebViewBackend::applyUserAgent(const UrlRequest* request) {
    const std::string* own = request ? WebViewNavigator::headerValue(*request, "User-Agent") : nullptr;
    const std::string agent = GtkUserAgentText::forWebKit(own ? *own : engine_.currentUserAgent());
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    const char* now = webkit_settings_get_user_agent(settings);
    if (!now || agent != now)
        webkit_settings_set_user_agent(settings, agent.c_str());
}

void GtkWebViewBackend::loadRequest(const UrlRequest& request) {
    navigator_.navigate({request, NavigationType::Other, WebViewNavigationAction::Load, std::nullopt});
}

void GtkWebViewBackend::goBack() {
    // Only the address is read here, for the delegate to decide on; WebKit's list moves when
    // handToEngine calls webkit_web_view_go_back.
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_));
    if (!item)
        return;
    UrlRequest request;
    request.url = webkit_back_forward_list_item_get_uri(item);
    navigator_.navigate({request, NavigationType::BackForward, WebViewNavigationAction::Back, std::nullopt});
}

bool GtkWebViewBackend::canGoBack() const {
    return webkit_web_view_can_go_back(view_);
}

void GtkWebViewBackend::stopLoading() {
    // engineStarted would adopt a pending page navigation as the current load, so it is forgotten
    // before the stop.
    pagePending_.reset();
    navigator_.stop();
}

std::string GtkWebViewBackend::stringByEvaluatingJavaScript(const std::string& script) {
    if (WebViewNavigator::isDocumentUrlScript(script))
        return navigator_.committedUrl();
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return "";
}

void GtkWebViewBackend::setContentOffset(double x, double y) {
    // Kept even when no page is committed; contentOffset() reports this value, not the page's real
    // scroll position.
    contentOffset_ = {x, y};
    if (navigator_.committedUrl().empty())
        return;
    // At 17 significant digits a finite double takes at most 24 characters, so two of them and the
    // 20 around them make 68, within the buffer.
    char script[96];
    std::snprintf(script, sizeof script, "window.scrollTo(%.17g, %.17g);", x, y);
    webkit_web_view_evaluate_javascript(view_, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkWebViewBackend::goAhead(WebViewNavigation navigation, bool madeByPage) {
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    // Answered without WebKit. pagePending_ stays, since an earlier page navigation that WebKit
    // was told to use may still start.
    if (kind == WebViewUrlKind::CannotShow) {
        navigator_.go(std::move(navigation));
        return;
    }
    // WebKit is already loading this one itself, and going to the navigator now would load it
    // twice; it waits for engineStarted. A link that asks for a new window comes with madeByPage
    // false, because WebKit was told to ignore it, and is loaded below.
    if (madeByPage && kind != WebViewUrlKind::PseudoHost) {
        pagePending_ = std::move(navigation);
        return;
    }
    pagePending_.reset();
    navigator_.go(std::move(navigation));
}

void GtkWebViewBackend::loadBegan(std::uint64_t id) {
    LoopWebViewEngine::loadBegan(id);
    // A redirect outcome left by the previous load must not decide how this one ends.
    redirectEnd_.reset();
    fetch_.emplace();
    fetch_->id = id;
}

// WebKit is told to stop only once it has the load; the load is gone before that, so the events that
// stopping brings find nothing to report.
void GtkWebViewBackend::loadEnded(std::uint64_t id, bool stopFetch) {
    // Comes before the id check, so the I/O count is given back even when fetch_ is empty or
    // already belongs to another load.
    releaseIo(id);
    if (!fetch_ || fetch_->id != id)
        return;
    // Worked out before the reset, which takes the stage with it.
    const bool stopEngine = stopFetch && fetch_->stage != Stage::Waiting && fetch_->stage != Stage::Fetching;
    fetch_.reset();
    if (stopEngine)
        webkit_web_view_stop_loading(view_);
}

void GtkWebViewBackend::handOff(std::uint64_t id) {
    // This can run twice for one load, from fetch and again after the cookies settle, so the id
    // and stage are checked each time. The cookie test stands last because it queues a callback,
    // which an outdated load must not do.
    if (!fetch_ || fetch_->id != id || fetch_->stage != Stage::Waiting ||
        waitingForCookies(&GtkWebViewBackend::handOff, id))
        return;
    handToEngine(id);
}

// A step of a load that WebKit takes on waits until WebKit has every cookie the store took before it; it
// then runs again.
bool GtkWebViewBackend::waitingForCookies(void (GtkWebViewBackend::*step)(std::uint64_t), std::uint64_t id) {
    if (!cookieSync_ || cookieSync_->settled())
        return false;
    // The backend may be destroyed before the cookies settle, so the token is tested before
    // anything of it is touched.
    cookieSync_->afterSettled([this, step, id, token = lifetime()] {
        if (!token.expired())
            (this->*step)(id);
    });
    return true;
}

void GtkWebViewBackend::handToEngine(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load)
        return;
    const UrlRequest& request = load->navigation.request;
    if (WebViewNavigator::headerValue(request, "Cookie")) {
        fetchWithOwnCookies(id, request);
        return;
    }
    // Must come before the load starts, as WebKit takes the agent from the settings.
    applyUserAgent(&request);
    // takeOwnDecision looks for this stage when WebKit asks about the navigation; without it the
    // load would be put to the delegate again as the page's own.
    fetch_->stage = Stage::Handed;
    switch (load->navigation.action) {
        case WebViewNavigationAction::Reload:
            webkit_web_view_reload(view_);
            break;
        case WebViewNavigationAction::Back:
            webkit_web_view_go_back(view_);
            break;
        case WebViewNavigationAction::Html:
            webkit_web_view_load_html(view_, load->navigation.html.c_str(),
                                      request.url == "about:blank" ? nullptr : request.url.c_str());
            break;
        default:
            if (GtkWebViewPostForm::needsForm(request)) {
                // Two decisions follow, the form page's and its post's; only the form submission
                // moves the stage on to Decided.
                fetch_->stage = Stage::Posting;
                webkit_web_view_load_html(view_, GtkWebViewPostForm::page(request).c_str(), nullptr);
                break;
            }
            WebKitURIRequest* engineRequest = webkit_uri_request_new(request.url.c_str());
            // WebKit gives no header table for an address that is not HTTP, hence the null test in
            // the loop. Replacing instead of appending leaves one value per name.
            SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest);
            // WebKit sends the agent of the view's settings, set above, whatever the request says.
            for (const auto& [name, value] : request.headers)
                if (headers && g_ascii_strcasecmp(name.c_str(), "User-Agent") != 0)
                    soup_message_headers_replace(headers, name.c_str(), value.c_str());
            webkit_web_view_load_request(view_, engineRequest);
            g_object_unref(engineRequest);
    }
    armTimeout(id);
}

// Also used for page navigations that engineStarted adopts. The limit covers the wait up to the
// commit, where engineCommitted cancels it. A request with timeoutSeconds 15 gets 15 seconds; one
// with 0 gets 60.
void GtkWebViewBackend::armTimeout(std::uint64_t id) {
    const WebViewNavigator::Load* load = navigator_.load(id);
    if (!load || !fetch_ || fetch_->id != id)
        return;
    const double given = load->navigation.request.timeoutSeconds;
    const double seconds = given > 0 ? given : kDefaultTimeoutSeconds;
    fetch_->timeout = TimerHandle(loop_, loop_.addTimer(seconds, [this, id] {
        const WebViewNavigator::Load* timedOut = navigator_.load(id);
        if (!timedOut)
            return;
        // Copied because failing the load may free what timedOut points to.
        const std::string url = timedOut->navigation.request.url;
        // The load is failed before WebKit is stopped, so the cancellation that stopping brings
        // finds no load to report on and the delegate hears only the time-out.
        navigator_.failed(id, WebViewNavigator::urlError(UrlError::TimedOut, "The request timed out.", url),
                          WebViewNavigator::Report::Later);
        webkit_web_view_stop_loading(view_);
    }));
}

}  // namespace platform
