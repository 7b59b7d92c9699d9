// WebKit's side of the web view backend: its policy decisions and the load events of the main frame,
// matched to the load the backend has in flight. Events of a load the backend has already left behind
// (cancelled, superseded, timed out, failed) find no load in the right stage and are dropped.
#include <array>
#include <utility>

#include "platform/gtk/GtkMemoryTrim.h"
#include "platform/gtk/GtkWebViewBackend.h"
#include "platform/gtk/GtkWebViewErrorMap.h"

namespace platform {

namespace {

struct TypePair {
    WebKitNavigationType engine;
    NavigationType phone;
};

constexpr std::array kNavigationTypes = {
    TypePair{WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, NavigationType::LinkClicked},
    TypePair{WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, NavigationType::FormSubmitted},
    TypePair{WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, NavigationType::BackForward},
    TypePair{WEBKIT_NAVIGATION_TYPE_RELOAD, NavigationType::Reload},
    TypePair{WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED, NavigationType::FormResubmitted},
    TypePair{WEBKIT_NAVIGATION_TYPE_OTHER, NavigationType::Other},
};

NavigationType phoneType(WebKitNavigationType type) {
    for (const auto& pair : kNavigationTypes)
        if (pair.engine == type)
            return pair.phone;
    return NavigationType::Other;
}

WebError localFailure(WebViewUrlKind kind, const std::string& url) {
    return kind == WebViewUrlKind::PseudoHost ? WebViewNavigator::hostNotFoundError(url)
                                              : WebViewNavigator::cannotShowError(url);
}

std::string uriOf(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// The request that shows a committed page again: after a redirect, a plain GET of where it ended.
UrlRequest committedRequestOf(const UrlRequest& request, const std::string& url) {
    if (url == request.url)
        return request;
    UrlRequest again;
    again.url = url;
    again.timeoutSeconds = request.timeoutSeconds;
    return again;
}

}  // namespace

void GtkWebViewBackend::connectSignals() {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
    // A web view of the phone has no menu of the engine's own, and WebKit's (back, forward, stop, reload,
    // in English) would load pages past the screen's decisions; TRUE keeps it from showing.
    g_signal_connect(view_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) { return TRUE; }),
                     nullptr);
}

gboolean GtkWebViewBackend::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
    return static_cast<GtkWebViewBackend*>(self)->decidePolicy(decision, type);
}

void GtkWebViewBackend::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebViewBackend*>(data);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->provisionalUrl_ = uriOf(self->view_);
            self->engineStarted();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            self->provisionalUrl_ = uriOf(self->view_);
            break;
        case WEBKIT_LOAD_COMMITTED:
            self->engineCommitted();
            break;
        case WEBKIT_LOAD_FINISHED:
            self->engineFinished();
            break;
        default:
            break;
    }
}

// Returning TRUE keeps WebKit from showing its own error page, which would be a load of its own. The
// address that failed is WebKit's: after a redirect it is where the load had got to.
gboolean GtkWebViewBackend::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                         gpointer data) {
    auto* self = static_cast<GtkWebViewBackend*>(data);
    if (self->engineOwnsCurrent())
        self->engineFailed(
            self->redirectEndOr(GtkWebViewErrorMap::fromGError(
                                    error, uri ? uri : self->navigator_.current()->navigation.request.url),
                                uri));
    return TRUE;
}

gboolean GtkWebViewBackend::onTlsErrors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                        gpointer data) {
    auto* self = static_cast<GtkWebViewBackend*>(data);
    if (self->engineOwnsCurrent()) {
        WebError error;
        error.code = UrlError::SecureConnectionFailed;
        error.description = "The certificate for this server is invalid.";
        error.failingUrl = self->navigator_.current()->navigation.request.url;
        self->engineFailed(error);
    }
    return TRUE;
}

void GtkWebViewBackend::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                            gpointer data) {
    auto* self = static_cast<GtkWebViewBackend*>(data);
    self->pagePending_.reset();
    if (self->engineOwnsCurrent()) {
        WebError error;
        error.code = UrlError::NetworkConnectionLost;
        error.description = "The web content process ended.";
        error.failingUrl = self->navigator_.current()->navigation.request.url;
        self->engineFailed(error);
    }
}

bool GtkWebViewBackend::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        forgetSubframeNavigation(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!newWindow && webkit_navigation_action_is_redirect(action)) {
        decideRedirect(decision, action);
        return TRUE;
    }
    if (!newWindow && takeOwnDecision(action)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    decidePageNavigation(decision, action, newWindow);
    return TRUE;
}

// A page navigation let through that turns out to be a subframe's never starts a main-frame load.
void GtkWebViewBackend::forgetSubframeNavigation(WebKitResponsePolicyDecision* decision) {
    if (!pagePending_ || webkit_response_policy_decision_is_main_frame_main_resource(decision))
        return;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    if (uri && pagePending_->request.url == uri)
        pagePending_.reset();
}

// The first decision WebKit asks for after the backend handed it a navigation is that navigation's,
// which the delegate has already let through. A form page that posts a request brings two: its own
// and the post's.
bool GtkWebViewBackend::takeOwnDecision(WebKitNavigationAction* action) {
    const WebViewNavigator::Load* load = engineLoad({Stage::Posting, Stage::Handed});
    if (!load)
        return false;
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    if (fetch_->stage == Stage::Posting) {
        if (type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED)
            fetch_->stage = Stage::Decided;
        return true;
    }
    const bool expected = [&] {
        if (fetch_->shownFromFetch)
            return type == WEBKIT_NAVIGATION_TYPE_OTHER;
        switch (load->navigation.action) {
            case WebViewNavigationAction::Reload:
                return type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                       type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
            case WebViewNavigationAction::Back:
                return type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
            default:
                return type == WEBKIT_NAVIGATION_TYPE_OTHER;
        }
    }();
    if (expected)
        fetch_->stage = Stage::Decided;
    return expected;
}

// A navigation the page makes. A new window has no place in the app, so the delegate decides it as a
// navigation of this web view, which then loads it itself. An address that WebKit loads must be decided
// before WebKit sends its request, so the delegate hears that its frame is not known; an address that
// is answered here (the pseudo-host, other schemes) waits for a look at the page's frames first.
void GtkWebViewBackend::decidePageNavigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action,
                                             bool newWindow) {
    WebKitURIRequest* engineRequest = webkit_navigation_action_get_request(action);
    WebViewNavigation navigation;
    navigation.request.url = webkit_uri_request_get_uri(engineRequest);
    if (const char* method = webkit_uri_request_get_http_method(engineRequest))
        navigation.request.method = method;
    navigation.type = phoneType(webkit_navigation_action_get_navigation_type(action));
    if (newWindow)
        navigation.request.method = "GET";
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    if (kind == WebViewUrlKind::Network || kind == WebViewUrlKind::Blank) {
        navigation.frame = NavigationFrame{};
        decidePageNavigationIn(decision, std::move(navigation), newWindow);
        return;
    }
    g_object_ref(decision);
    GtkWebViewFrameCheck::run(view_, frameChecks_,
                              [this, token = lifetime(), decision, navigation = std::move(navigation),
                               newWindow](std::optional<GtkWebViewFrameCheck::Frames> frames) mutable {
                                  if (!token.expired() && frames) {
                                      navigation.frame = frameOf(*frames);
                                      decidePageNavigationIn(decision, std::move(navigation), newWindow);
                                  } else {
                                      webkit_policy_decision_ignore(decision);
                                  }
                                  g_object_unref(decision);
                              });
}

void GtkWebViewBackend::decidePageNavigationIn(WebKitPolicyDecision* decision, WebViewNavigation navigation,
                                               bool newWindow) {
    const std::weak_ptr<int> token = lifetime();
    const bool goAheadWithIt = navigator_.decide(navigation);
    if (!token.expired())
        ++pageDecisions_;
    // The web view may be gone now; the decision still belongs to the signal's emission.
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    const bool engineLoadsIt =
        goAheadWithIt && !newWindow && (kind == WebViewUrlKind::Network || kind == WebViewUrlKind::Blank);
    if (engineLoadsIt)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    if (!token.expired() && goAheadWithIt)
        goAhead(std::move(navigation), !newWindow);
}

NavigationFrame GtkWebViewBackend::frameOf(GtkWebViewFrameCheck::Frames frames) const {
    switch (frames) {
        case GtkWebViewFrameCheck::Frames::None:
            return {NavigationFrame::Kind::Main, WebOrigin::of(navigator_.committedUrl())};
        case GtkWebViewFrameCheck::Frames::SameOrigin:
            return {NavigationFrame::Kind::Unknown, WebOrigin::of(navigator_.committedUrl())};
        default:
            return {};
    }
}

// WebKit follows redirects itself and asks about each one, in every frame; the delegate decides it again
// as a navigation of type "other". The pseudo-host and other schemes never reach WebKit: a redirect to them
// that the delegate lets through is answered as the navigator answers them, once WebKit reports that
// the load it was part of ended there.
void GtkWebViewBackend::decideRedirect(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
    WebViewNavigation next;
    next.request.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    next.type = NavigationType::Other;
    // The main frame's redirect has moved the web view's address already; a subframe's has not. The
    // document that sends the main frame on is the address it had got to.
    const bool mainFrame = engineLoad({Stage::Started}) && uriOf(view_) == next.request.url;
    next.frame = mainFrame ? NavigationFrame{NavigationFrame::Kind::Main, WebOrigin::of(provisionalUrl_)}
                           : NavigationFrame{NavigationFrame::Kind::Sub, std::nullopt};
    const std::weak_ptr<int> token = lifetime();
    const auto answer = navigator_.decideRedirect(next);
    const WebViewUrlKind kind = classifyWebViewUrl(next.request.url);
    const bool follow = answer == WebViewNavigator::RedirectAnswer::Follow;
    if (follow && kind == WebViewUrlKind::Network)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    if (token.expired() || (follow && kind == WebViewUrlKind::Network))
        return;
    if (answer == WebViewNavigator::RedirectAnswer::Superseded)
        redirectEnd_ = WebViewNavigator::cancelledError(next.request.url);
    else if (follow)
        redirectEnd_ = localFailure(kind, next.request.url);
}

const WebViewNavigator::Load* GtkWebViewBackend::engineLoad(std::initializer_list<Stage> stages) const {
    const WebViewNavigator::Load* load = navigator_.current();
    if (!load || load->local || !fetch_ || fetch_->id != load->id)
        return nullptr;
    for (const Stage stage : stages)
        if (fetch_->stage == stage)
            return load;
    return nullptr;
}

void GtkWebViewBackend::engineStarted() {
    if (const WebViewNavigator::Load* load = engineLoad({Stage::Decided})) {
        fetch_->stage = Stage::Started;
        // A page fetched by the app's loader reported its start when the fetch began.
        if (!load->started)
            navigator_.started(load->id, WebViewNavigator::Report::Later);
    } else if (pagePending_) {
        // The page's own navigation has become a main-frame load: it takes the place of the current one.
        WebViewNavigation navigation = std::move(*pagePending_);
        pagePending_.reset();
        const std::uint64_t id = navigator_.adopt(std::move(navigation));
        fetch_->stage = Stage::Started;
        armTimeout(id);
        navigator_.started(id, WebViewNavigator::Report::Later);
    }
}

void GtkWebViewBackend::engineCommitted() {
    const WebViewNavigator::Load* load = engineLoad({Stage::Started});
    if (!load)
        return;
    const char* uri = webkit_web_view_get_uri(view_);
    const UrlRequest shownAgainBy =
        committedRequestOf(load->navigation.request, uri ? uri : load->navigation.request.url);
    int statusCode = fetch_->shownFromFetch ? fetch_->answer.statusCode : 0;
    if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
        resource && !fetch_->shownFromFetch)
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource))
            statusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
    fetch_->timeout.cancel();
    navigator_.committed(load->id, shownAgainBy, statusCode);
}

void GtkWebViewBackend::engineFinished() {
    const WebViewNavigator::Load* load = engineLoad({Stage::Started});
    if (!load)
        return;
    navigator_.finished(load->id, WebViewNavigator::Report::Later);
    GtkMemoryTrim::soon();
}

// A load that WebKit ended because a redirect was not followed ends as the redirect's decision said.
WebError GtkWebViewBackend::redirectEndOr(WebError error, const char* uri) {
    std::optional<WebError> end = std::exchange(redirectEnd_, std::nullopt);
    const bool interrupted =
        error.domain == WebError::kWebKitDomain && error.code == WebError::kFrameLoadInterrupted;
    return end && interrupted && uri && end->failingUrl == uri ? *end : error;
}

void GtkWebViewBackend::engineFailed(const WebError& error) {
    if (const WebViewNavigator::Load* load = navigator_.current())
        navigator_.failed(load->id, error, WebViewNavigator::Report::Later);
}

}  // namespace platform
