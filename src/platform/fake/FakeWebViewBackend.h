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
#include "platform/WebViewNavigator.h"
#include "platform/WebViewNavigatorBackend.h"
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
// making a navigation. The navigation itself is the shared navigator's; this backend fetches the pages.
class FakeWebViewBackend : private WebViewNavigator::Engine, public WebViewNavigatorBackend {
  public:
    // A settle() that keeps finding work (a delegate reloading on every failure) ends after this many.
    static constexpr std::size_t kMaxStepsPerSettle = 10000;

    explicit FakeWebViewBackend(std::shared_ptr<FakeWebViewSite> site);
    ~FakeWebViewBackend() override;
    FakeWebViewBackend(const FakeWebViewBackend&) = delete;
    FakeWebViewBackend& operator=(const FakeWebViewBackend&) = delete;

    std::string stringByEvaluatingJavaScript(const std::string& script) override;

    // Runs the next step that has something to do; false when nothing is pending.
    bool deliverNext();
    // Runs steps until nothing is pending (or kMaxStepsPerSettle ran); returns how many ran.
    std::size_t settle();
    bool hasPendingSteps() const { return !steps_.empty(); }

    // The page navigates: a link, a script setting the location (simulateNavigation for any other).
    void simulateLinkClick(const std::string& url) { simulateNavigation(url, NavigationType::LinkClicked); }
    void simulateScriptNavigation(const std::string& url) { simulateNavigation(url, NavigationType::Other); }

    WebViewBackendDelegate* delegate() const { return navigator_.delegate(); }
    // Every decision asked, oldest first.
    const std::vector<FakeWebViewDecision>& decisions() const { return decisions_; }
    // Every request that reached the scripted site, redirect hops included, with the headers sent.
    const std::vector<UrlRequest>& loads() const { return loads_; }
    // Every script evaluated, oldest first.
    const std::vector<std::string>& scripts() const { return scripts_; }
    void clearLogs();

    // The body of the page committed last ("" before the first).
    const std::string& pageBody() const { return pageBody_; }

    // Held by the factory's list; ends the listing when the backend goes.
    void keepRegistration(Subscription registration) { registration_ = std::move(registration); }

  private:
    using Step = std::function<bool()>;

    void post(std::function<bool()> work) override { steps_.push_back(std::move(work)); }
    void fetch(std::uint64_t id, const WebViewNavigation& navigation) override;
    void pageCommitted(std::uint64_t) override { pageBody_.clear(); }
    std::size_t decisionAsked(const WebViewNavigation& navigation) override;
    void decisionAnswered(std::size_t ticket, bool answer) override { decisions_[ticket].answer = answer; }

    bool finish(std::uint64_t id);
    bool alive(const std::weak_ptr<int>& token) const { return !token.expired(); }

    std::shared_ptr<FakeWebViewSite> site_;
    std::deque<Step> steps_;
    std::string pageBody_;
    std::vector<FakeWebViewDecision> decisions_;
    std::vector<UrlRequest> loads_;
    std::vector<std::string> scripts_;
    Subscription registration_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform::fake
