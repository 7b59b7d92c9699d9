#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/RunLoop.h"
#include "platform/Subscription.h"
#include "platform/WebViewBackend.h"
#include "platform/WebViewNavigator.h"
#include "platform/gtk/GtkViewMirrorWidgetSource.h"
#include "platform/gtk/GtkWebViewFrameCheck.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LoaderPageFetch.h"
#include "platform/linux/LoopWebViewEngine.h"

namespace platform {

class GtkCookieSync;
class GtkWebEngine;

// A web view of the model drawn by WebKitGTK, keeping the contract of every backend: the delegate
// decides each main-frame navigation before it goes ahead (the system's own loads inside the call that
// asks for them, the page's when WebKit asks), hears did-start and did-finish or did-fail in the phone
// platform's error numbers, and never hears WebKit's own cancellations (it is told of a cancel when this
// backend cancels). Addresses WebKit must not see are answered here: the pseudo-host fails with
// host-not-found and other schemes cannot be shown, without a request. Each load holds the loop's I/O
// count while it is in flight. The widget goes to the view mirror (GtkViewMirrorWidgetSource). The
// navigation itself is the shared navigator's; this backend hands its loads to WebKit and matches
// WebKit's events to them.
class GtkWebViewBackend : public WebViewBackend, public GtkViewMirrorWidgetSource, private LoopWebViewEngine {
  public:
    // The sync, when given, holds a load back until WebKit has every cookie the store took before it.
    GtkWebViewBackend(LinuxRunLoop& loop, GtkWebEngine& engine, GtkCookieSync* cookieSync);
    ~GtkWebViewBackend() override;
    GtkWebViewBackend(const GtkWebViewBackend&) = delete;
    GtkWebViewBackend& operator=(const GtkWebViewBackend&) = delete;

    void setDelegate(WebViewBackendDelegate* delegate) override { navigator_.setDelegate(delegate); }
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override {
        navigator_.loadHTMLString(html, baseUrl);
    }
    void reload() override { navigator_.reload(); }
    void goBack() override;
    bool canGoBack() const override;
    void stopLoading() override;
    bool isLoading() const override { return navigator_.isLoading(); }
    // "document.URL" is answered from the committed address; any other script is handed to WebKit to
    // run in the page, and its result is not waited for.
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    std::string committedUrl() const override { return navigator_.committedUrl(); }
    void setContentOffset(double x, double y) override;
    void setBounces(bool bounces) override { bounces_ = bounces; }

    GtkWidget* mirrorWidget() override { return GTK_WIDGET(view_); }
    // The page is zoomed as the window is, so that it keeps the phone's width in CSS pixels.
    void setMirrorScale(double scale) override { webkit_web_view_set_zoom_level(view_, scale); }
    WebKitWebView* webView() const { return view_; }
    // The HTTP status of the page committed last (0 before the first, and for pages not from HTTP).
    int pageStatusCode() const { return navigator_.pageStatusCode(); }
    std::pair<double, double> contentOffset() const { return contentOffset_; }
    bool bounces() const { return bounces_; }
    // How many navigations of the page have come to the delegate's decision, and whether one let through
    // still waits for WebKit to start it: what a test waits on after making the page navigate.
    std::uint64_t pageDecisions() const { return pageDecisions_; }
    bool awaitingPageStart() const { return pagePending_.has_value(); }

  private:
    // Where a load stands with WebKit: not yet handed over, fetched by the app's loader, handed over,
    // shown through a form page that posts it, let through WebKit's decision, reported started.
    enum class Stage { Waiting, Fetching, Handed, Posting, Decided, Started };
    // What this backend holds for the load in flight.
    struct Fetch {
        std::uint64_t id = 0;
        Stage stage = Stage::Waiting;
        TimerHandle timeout;
        // A request with cookies of its own: the app's loader fetches it and WebKit shows the answer.
        std::unique_ptr<LoaderPageFetch> page;
        UrlResponse answer;
        Bytes body;
        bool shownFromFetch = false;
    };

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer self);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

    void connectSignals();
    void applyUserAgent(const UrlRequest* request);
    // Goes ahead with a navigation let through; one the page made and WebKit loads itself waits for
    // WebKit's start.
    void goAhead(WebViewNavigation navigation, bool madeByPage);
    void handOff(std::uint64_t id);
    bool waitingForCookies(void (GtkWebViewBackend::*step)(std::uint64_t), std::uint64_t id);
    void handToEngine(std::uint64_t id);
    void armTimeout(std::uint64_t id);
    void fetchWithOwnCookies(std::uint64_t id, const UrlRequest& request);
    void showFetched(std::uint64_t id);
    UrlRequest asWebKitSendsIt(UrlRequest request) const;

    void loadBegan(std::uint64_t id) override;
    void fetch(std::uint64_t id, const WebViewNavigation&) override { handOff(id); }
    void loadEnded(std::uint64_t id, bool stopFetch) override;

    bool decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    bool takeOwnDecision(WebKitNavigationAction* action);
    void forgetSubframeNavigation(WebKitResponsePolicyDecision* decision);
    void decidePageNavigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action, bool newWindow);
    void decidePageNavigationIn(WebKitPolicyDecision* decision, WebViewNavigation navigation, bool newWindow);
    NavigationFrame frameOf(GtkWebViewFrameCheck::Frames frames) const;
    void decideRedirect(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
    void engineStarted();
    void engineCommitted();
    void engineFinished();
    void engineFailed(const WebError& error);
    WebError redirectEndOr(WebError error, const char* uri);
    // The load in flight when WebKit has it in the given stages; none otherwise.
    const WebViewNavigator::Load* engineLoad(std::initializer_list<Stage> stages) const;
    bool engineOwnsCurrent() const { return engineLoad({Stage::Decided, Stage::Started}) != nullptr; }

    GtkWebEngine& engine_;
    GtkCookieSync* cookieSync_;
    WebKitWebView* view_ = nullptr;
    WebViewNavigator navigator_{*this, {.keepsHistory = false, .showsBlankPage = false}};
    std::optional<Fetch> fetch_;
    // A page navigation let through whose start WebKit has not reported yet. It may be a frame's, which
    // never starts a main-frame load, so it becomes the current load only when WebKit starts one, and is
    // forgotten when its answer comes for a subframe.
    std::optional<WebViewNavigation> pagePending_;
    std::uint64_t pageDecisions_ = 0;
    // The main frame's address while it loads, redirects included.
    std::string provisionalUrl_;
    GCancellable* frameChecks_ = g_cancellable_new();
    // How the load ends when WebKit reports that it stopped at a redirect the delegate let through to an
    // address WebKit must not see, or that a navigation of the delegate's took the place of.
    std::optional<WebError> redirectEnd_;
    std::pair<double, double> contentOffset_{0, 0};
    bool bounces_ = true;
    Subscription agentObservation_;
};

}  // namespace platform
