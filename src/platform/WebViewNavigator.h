#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/UrlLoader.h"
#include "platform/WebViewBackend.h"
#include "platform/WebViewHistory.h"

namespace platform {

// How a navigation reaches the page once it may go ahead: a new address, the page shown again, one back,
// a page shown from text at the request's address.
enum class WebViewNavigationAction { Load, Reload, Back, Html };

// One navigation of a web view as its decision sees it.
struct WebViewNavigation {
    WebViewNavigation() = default;
    WebViewNavigation(UrlRequest request, NavigationType type, WebViewNavigationAction action,
                      std::optional<NavigationFrame> frame = std::nullopt)
        : request(std::move(request)), type(type), action(action), frame(std::move(frame)) {}

    UrlRequest request;
    NavigationType type = NavigationType::Other;
    WebViewNavigationAction action = WebViewNavigationAction::Load;
    // None: the main frame, with the page it shows (the web view's own loads, and a page's navigation of
    // the main frame where the backend knows it is one).
    std::optional<NavigationFrame> frame;
    // The page's text, for WebViewNavigationAction::Html; nothing is fetched then.
    std::string html;
};

// The navigation logic of a web view, the same for every backend and written once here: the delegate's
// decision (a navigation asked for inside a decision supersedes the decided one), the one load in flight,
// its cancel, the pseudo-host and the schemes that cannot be shown (answered here, without a request),
// the committed page, what reload repeats, and a back list for backends whose engine keeps none.
// A backend keeps what is its own (how a page is fetched, how its engine's events arrive) and speaks to
// the navigator through Engine and the load events below, naming each load by its id.
class WebViewNavigator {
  public:
    // When a callback reaches the delegate: within the current turn, for a backend that is already on a
    // turn of its own (a posted step, a connection's callback), or on a later turn, for a backend that is
    // inside its engine's call.
    enum class Report { Now, Later };

    class Engine {
      public:
        virtual ~Engine() = default;
        // Runs the work on a later turn of the loop, never inside the current call, and not at all once
        // the backend has gone. The work answers whether it did anything (a step of a load left behind
        // does nothing).
        virtual void post(std::function<bool()> work) = 0;
        // A load goes ahead: it holds what the backend keeps for it until loadEnded.
        virtual void loadBegan(std::uint64_t id) {}
        // A load of the network starts: the backend fetches it and reports started, then committed and
        // finished, or failed.
        virtual void fetch(std::uint64_t id, const WebViewNavigation& navigation) = 0;
        // The load is over (finished, failed or left behind); stopFetch: the navigator cancelled it, so
        // whatever the backend still has of it in flight stops.
        virtual void loadEnded(std::uint64_t id, bool stopFetch) {}
        // A page is committed: the backend drops what it kept of the page before.
        virtual void pageCommitted(std::uint64_t id) {}
        // A decision is about to be asked, and then its answer (for backends that log them).
        virtual std::size_t decisionAsked(const WebViewNavigation& navigation) { return 0; }
        virtual void decisionAnswered(std::size_t ticket, bool answer) {}
    };

    struct Options {
        // The navigator keeps the back list (the engine keeps none of its own).
        bool keepsHistory = true;
        // "about:blank" is shown by the navigator, not by the engine (a page shown from text goes to the
        // engine whatever its address).
        bool showsBlankPage = true;
    };

    struct Load {
        std::uint64_t id = 0;
        WebViewNavigation navigation;
        bool started = false;
        bool committed = false;
        // The pseudo-host, answered here.
        bool local = false;
        int redirects = 0;
    };

    // What the decision made of a redirect.
    enum class RedirectAnswer { Follow, Refused, Superseded, Gone };

    // Redirect chains longer than this fail, as the engines' do.
    static constexpr int kMaxRedirects = 16;

    WebViewNavigator(Engine& engine, Options options);
    WebViewNavigator(const WebViewNavigator&) = delete;
    WebViewNavigator& operator=(const WebViewNavigator&) = delete;

    void setDelegate(WebViewBackendDelegate* delegate) { delegate_ = delegate; }
    WebViewBackendDelegate* delegate() const { return delegate_; }

    // Asks the decision and, when it lets the navigation through, goes ahead with it.
    void navigate(WebViewNavigation navigation);
    // Shows the text as the page of the base address ("about:blank" when it is empty), decided as a
    // navigation to that address.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    // The decision alone: true when the delegate let the navigation through and nothing asked for while
    // it ran took its place. The backend may be gone when this returns false.
    bool decide(const WebViewNavigation& navigation);
    // Goes ahead with a navigation that was let through: the load in flight is cancelled and a new one
    // starts on a later turn, or the address fails without a load when it cannot be shown.
    void go(WebViewNavigation navigation);
    // The engine has started a navigation that it decided itself: it takes the place of the load in
    // flight, whose fetch the engine has already left. Report started() once the engine's start is known.
    std::uint64_t adopt(WebViewNavigation navigation);
    // The page shown (or the navigation last let through when none is shown yet) again.
    void reload();
    // One page back in the navigator's back list.
    void goBack();
    bool canGoBack() const { return history_.canGoBack(); }
    // Cancels the load in flight; one that has reported its start reports the cancel.
    void stop() { cancelCurrent(true); }

    bool isLoading() const { return current_.has_value(); }
    const Load* current() const { return current_ ? &*current_ : nullptr; }
    const Load* load(std::uint64_t id) const;
    const std::string& committedUrl() const { return committedUrl_; }
    int pageStatusCode() const { return pageStatusCode_; }

    // Events of the backend's load with that id; those of a load already left behind are dropped.
    void started(std::uint64_t id, Report report);
    // The page is committed; shownAgainBy is the request that shows it again. False when the load is
    // stale or already committed.
    bool committed(std::uint64_t id, const UrlRequest& shownAgainBy, int statusCode);
    void finished(std::uint64_t id, Report report);
    void failed(std::uint64_t id, const WebError& error, Report report);
    // The load with that id is sent on to another request: the decision is asked again (navigation type
    // "other") and true means the backend fetches the next request, which the load now stands for. Else
    // the load has ended here: refused (the engine's "interrupted" error), replaced by a navigation asked
    // for inside the decision, or answered without the network as the pseudo-host and the schemes that
    // cannot be shown are, so that none of them is ever looked up or fetched.
    bool redirect(std::uint64_t id, const UrlRequest& next, Report report);
    // The decision alone, for an engine that follows redirects itself.
    RedirectAnswer decideRedirect(const WebViewNavigation& next);

    // "document.URL" (blanks and a trailing ";" aside), which every backend answers from the committed
    // address.
    static bool isDocumentUrlScript(const std::string& script);
    // The failures that backends report in the same words.
    static WebError urlError(int code, const std::string& description, const std::string& url);
    static WebError loadError(const UrlError& error, const std::string& url);
    static WebError cancelledError(const std::string& url);
    static WebError hostNotFoundError(const std::string& url);
    static WebError cannotShowError(const std::string& url);
    static WebError interruptedError(const std::string& url);
    static WebError tooManyRedirectsError(const std::string& url);
    // The request a redirect answer sends the load on to: only 307 and 308 keep the method and body, and
    // the request's own cookies stay only while the address stays on their origin.
    static UrlRequest redirectedRequest(const UrlRequest& from, int statusCode, const std::string& to);
    // The request's own value of a header, found without regard to case; none when it has none.
    static const std::string* headerValue(const UrlRequest& request, const std::string& name);
    // The request as an engine without settings of its own sends it: with the registered user agent
    // unless it names its own.
    static UrlRequest withRegisteredUserAgent(UrlRequest request);

  private:
    NavigationFrame mainFrame() const;

    struct Asked {
        bool alive = false;
        bool answer = false;
        bool superseded = false;
    };

    Asked ask(const WebViewNavigation& navigation);
    bool begin(std::uint64_t id);
    void cancelCurrent(bool stopFetch);
    std::optional<Load> take(std::uint64_t id, bool stopFetch);
    void postFailure(WebError error);
    void report(Report report, std::function<void()> call);
    bool alive(const std::weak_ptr<int>& token) const { return !token.expired(); }

    Engine& engine_;
    Options options_;
    WebViewBackendDelegate* delegate_ = nullptr;
    std::optional<Load> current_;
    std::optional<WebViewNavigation> lastNavigation_;
    std::optional<UrlRequest> committedRequest_;
    std::string committedUrl_;
    int pageStatusCode_ = 0;
    std::uint64_t nextLoadId_ = 1;
    std::uint64_t navigationSerial_ = 0;
    WebViewHistory history_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform
