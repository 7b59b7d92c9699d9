#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Subscription.h"
#include "platform/WebViewBackend.h"
#include "platform/WebViewHistory.h"
#include "platform/fake/FakeWebViewSite.h"

namespace platform::fake {

// One page-load decision as the delegate saw it.
struct FakeWebViewDecision {
    std::string url;
    HeaderList headers;
    NavigationType type = NavigationType::Other;
    bool answer = false;
};

// A web view whose pages come from a scripted site and whose callbacks come only when the test asks:
// deliverNext() runs the next pending step (a load's start, then its finish or failure), settle() runs
// steps until none is left. The decision is asked synchronously inside the navigating call, as the real
// engine does; everything after it waits for the test. The entries simulate...() stand for the page
// making a navigation.
class FakeWebViewBackend : public WebViewBackend {
  public:
    // A settle() that keeps finding work (a delegate reloading on every failure) ends after this many.
    static constexpr std::size_t kMaxStepsPerSettle = 10000;
    // Redirect chains longer than this fail, as the engine's do.
    static constexpr int kMaxRedirects = 16;
    static constexpr int kTooManyRedirects = -1007;

    explicit FakeWebViewBackend(std::shared_ptr<FakeWebViewSite> site);
    ~FakeWebViewBackend() override;
    FakeWebViewBackend(const FakeWebViewBackend&) = delete;
    FakeWebViewBackend& operator=(const FakeWebViewBackend&) = delete;

    void setDelegate(WebViewBackendDelegate* delegate) override { delegate_ = delegate; }
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void reload() override;
    void goBack() override;
    bool canGoBack() const override { return history_.canGoBack(); }
    void stopLoading() override;
    bool isLoading() const override { return current_.has_value(); }
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    std::string committedUrl() const override { return committedUrl_; }
    void setContentOffset(double x, double y) override { contentOffset_ = {x, y}; }
    void setBounces(bool bounces) override { bounces_ = bounces; }

    // Runs the next step that has something to do; false when nothing is pending.
    bool deliverNext();
    // Runs steps until nothing is pending (or kMaxStepsPerSettle ran); returns how many ran.
    std::size_t settle();
    bool hasPendingSteps() const { return !steps_.empty(); }

    // The page navigates: a link, a navigation of the given type, a script setting the location.
    void simulateLinkClick(const std::string& url) { simulateNavigation(url, NavigationType::LinkClicked); }
    void simulateNavigation(const std::string& url, NavigationType type);
    void simulateScriptNavigation(const std::string& url) { simulateNavigation(url, NavigationType::Other); }

    WebViewBackendDelegate* delegate() const { return delegate_; }
    // Every decision asked, oldest first.
    const std::vector<FakeWebViewDecision>& decisions() const { return decisions_; }
    // Every request that reached the scripted site, redirect hops included, with the headers sent.
    const std::vector<UrlRequest>& loads() const { return loads_; }
    // Every script evaluated, oldest first.
    const std::vector<std::string>& scripts() const { return scripts_; }
    void clearLogs();

    std::pair<double, double> contentOffset() const { return contentOffset_; }
    bool bounces() const { return bounces_; }
    // The body and status of the page committed last (0 and "" before the first).
    int pageStatusCode() const { return pageStatusCode_; }
    const std::string& pageBody() const { return pageBody_; }

    // Held by the factory's list; ends the listing when the backend goes.
    void keepRegistration(Subscription registration) { registration_ = std::move(registration); }

  private:
    struct Navigation {
        UrlRequest request;
        NavigationType type = NavigationType::Other;
        WebViewHistory::Move move = WebViewHistory::Move::Forward;
        // The page's text, for a page shown from text; nothing is fetched then.
        std::optional<std::string> html;
    };
    struct Load {
        std::uint64_t id = 0;
        Navigation navigation;
        bool started = false;
    };
    struct Outcome {
        std::optional<WebError> error;
        UrlRequest committed;
        int statusCode = 0;
        std::string body;
    };
    using Step = std::function<bool()>;

    void navigate(Navigation navigation);
    bool decide(const Navigation& navigation);
    void go(Navigation navigation);
    void cancelCurrent();
    bool start(std::uint64_t id);
    bool finish(std::uint64_t id);
    Outcome fetch(const Load& load);
    void commit(const Load& load, const Outcome& outcome);
    UrlRequest withEngineHeaders(UrlRequest request) const;
    void queueFailure(WebError error);
    bool alive(const std::weak_ptr<int>& token) const { return !token.expired(); }

    std::shared_ptr<FakeWebViewSite> site_;
    WebViewBackendDelegate* delegate_ = nullptr;
    std::optional<Load> current_;
    std::optional<Navigation> lastNavigation_;
    std::deque<Step> steps_;
    std::uint64_t nextLoadId_ = 1;
    std::uint64_t navigationSerial_ = 0;
    WebViewHistory history_;
    std::string committedUrl_;
    int pageStatusCode_ = 0;
    std::string pageBody_;
    std::pair<double, double> contentOffset_{0, 0};
    bool bounces_ = true;
    std::vector<FakeWebViewDecision> decisions_;
    std::vector<UrlRequest> loads_;
    std::vector<std::string> scripts_;
    Subscription registration_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform::fake
