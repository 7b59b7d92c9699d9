#pragma once

// The web view contract, written once and run on every backend. A harness gives the backend and its
// world:
//   using Backend = ...;                        the concrete backend class
//   std::unique_ptr<Backend> make();            a new backend
//   std::string url(path);                      "/a", "/b", "/c" pages; "/redirect" sends on to "/a";
//                                               "/to-pseudo-host" to kRedirectedCommand, "/to-link" to
//                                               kRedirectedLink; "/missing" answers 404; "/slow" stays
//                                               in flight
//   std::string foreignUrl(path);               the same pages at an address of another origin
//   std::string refusedUrl(), unknownHostUrl(); UrlRequest timingOutRequest();
//   bool runUntil(predicate);                   turns the loop until it holds; false when it never did
//   void runUntilIdle();                        turns the loop until nothing is left to do
//   std::size_t requestsSent();                 requests that reached the network
//   HeaderList lastSentHeaders();               the headers of the last of them
//   void registerUserAgent(text);               the engine's registered user agent
//   void simulateNavigation(backend, url, type) the page makes a navigation

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WebViewBackend.h"

namespace webcontract {

using platform::NavigationType;
using platform::UrlRequest;
using platform::WebError;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Where "/to-pseudo-host" and "/to-link" send the web view.
inline constexpr const char* kRedirectedCommand = "http://tavrine/chargeRequest?send_data=e30=";
inline constexpr const char* kRedirectedLink = "link:app_control@url=http://example.invalid/";

inline std::string decisionText(NavigationType type, const std::string& url) {
    return "should-start " + std::to_string(static_cast<int>(type)) + " " + url;
}

// Records every callback as a line of text, so a test compares whole sequences.
class RecordingDelegate : public platform::WebViewBackendDelegate {
  public:
    std::vector<std::string> events;
    std::function<bool(const UrlRequest&, NavigationType)> decide;
    std::function<void()> onStart;

    bool webViewShouldStartLoad(const UrlRequest& request, NavigationType type,
                                const platform::NavigationFrame& frame) override {
        events.push_back(decisionText(type, request.url));
        frames.push_back(frame);
        return decide ? decide(request, type) : true;
    }
    void webViewDidStartLoad() override {
        events.push_back("did-start");
        if (onStart)
            onStart();
    }
    void webViewDidFinishLoad() override { events.push_back("did-finish"); }
    void webViewDidFailLoad(const WebError& error) override {
        events.push_back("did-fail " + error.domain + " " + std::to_string(error.code));
        lastError = error;
    }

    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& event : events)
            n += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::size_t ended() const { return count("did-finish") + count("did-fail"); }

    WebError lastError;
    // The frame of each decision, in the order of the decisions.
    std::vector<platform::NavigationFrame> frames;
};

inline std::string failText(int code, const std::string& domain = platform::UrlError::kDomain) {
    return "did-fail " + domain + " " + std::to_string(code);
}

inline UrlRequest get(const std::string& url) {
    UrlRequest request;
    request.url = url;
    return request;
}

template <typename Harness>
class WebViewContract : public ::testing::Test {
  protected:
    void SetUp() override { web->setDelegate(&delegate); }

    // Turns the loop until the given number of loads have ended (finished or failed).
    bool runUntilEnded(std::size_t loads) {
        return harness.runUntil([&] { return delegate.ended() >= loads; });
    }
    // Loads the page and waits for its end; the events are cleared before and after.
    void show(const std::string& url) {
        delegate.events.clear();
        web->loadRequest(get(url));
        ASSERT_TRUE(runUntilEnded(1)) << url;
        ASSERT_EQ(delegate.events.back(), "did-finish") << url;
        delegate.events.clear();
    }

    Harness harness;
    RecordingDelegate delegate;
    std::unique_ptr<typename Harness::Backend> web = harness.make();
};

TYPED_TEST_SUITE_P(WebViewContract);

// Every main-frame navigation passes the decision with its type; nothing else happens inside the call.
TYPED_TEST_P(WebViewContract, DecisionIsAskedForEveryNavigationAndCallbacksComeLater) {
    auto& web = *this->web;
    auto& events = this->delegate.events;
    const std::string a = this->harness.url("/a"), b = this->harness.url("/b");
    struct Step {
        std::function<void()> navigate;
        NavigationType type;
        std::string url;
    };
    const std::vector<Step> steps = {
        {[&] { web.loadRequest(get(a)); }, NavigationType::Other, a},
        {[&] { this->harness.simulateNavigation(web, b, NavigationType::LinkClicked); },
         NavigationType::LinkClicked, b},
        {[&] { web.reload(); }, NavigationType::Reload, b},
        {[&] { web.goBack(); }, NavigationType::BackForward, a},
        {[&] { this->harness.simulateNavigation(web, b, NavigationType::FormSubmitted); },
         NavigationType::FormSubmitted, b},
    };
    for (const auto& step : steps) {
        events.clear();
        step.navigate();
        EXPECT_THAT(events, ElementsAre(decisionText(step.type, step.url)));
        EXPECT_TRUE(web.isLoading());
        ASSERT_TRUE(this->runUntilEnded(1)) << step.url;
        EXPECT_THAT(events, ElementsAre(decisionText(step.type, step.url), "did-start", "did-finish"));
        EXPECT_EQ(web.committedUrl(), step.url);
        EXPECT_FALSE(web.isLoading());
    }
}

// A refused navigation loads nothing, reports nothing and leaves a load in flight alone.
TYPED_TEST_P(WebViewContract, RefusedNavigationLoadsNothing) {
    auto& web = *this->web;
    const std::string a = this->harness.url("/a"), b = this->harness.url("/b");
    this->delegate.decide = [&](const UrlRequest& request, NavigationType) { return request.url != b; };
    web.loadRequest(get(b));
    EXPECT_FALSE(web.isLoading());
    web.loadRequest(get(a));
    ASSERT_TRUE(this->harness.runUntil([&] { return this->delegate.count("did-start") == 1; }));
    this->harness.simulateNavigation(web, b, NavigationType::LinkClicked);
    ASSERT_TRUE(this->runUntilEnded(1));
    this->harness.runUntilIdle();
    EXPECT_THAT(this->delegate.events,
                ElementsAre(decisionText(NavigationType::Other, b), decisionText(NavigationType::Other, a),
                            "did-start", decisionText(NavigationType::LinkClicked, b), "did-finish"));
    EXPECT_EQ(web.committedUrl(), a);
    EXPECT_EQ(this->harness.requestsSent(), 1u);
}

// A load asked for inside a decision takes its place: the decided one never starts, whatever the answers.
TYPED_TEST_P(WebViewContract, LoadRequestedInsideDecisionSupersedesDecidedOne) {
    struct Case {
        bool innerAnswer;
        const char* committedPath;
    };
    for (const Case& c : {Case{true, "/c"}, Case{false, ""}}) {
        auto web = this->harness.make();
        RecordingDelegate delegate;
        const std::string b = this->harness.url("/b"), inner = this->harness.url("/c");
        delegate.decide = [&](const UrlRequest& request, NavigationType) {
            if (request.url == b)
                web->loadRequest(get(inner));
            return request.url == b || c.innerAnswer;
        };
        web->setDelegate(&delegate);
        const std::size_t sentBefore = this->harness.requestsSent();
        web->loadRequest(get(b));
        if (c.innerAnswer) {
            ASSERT_TRUE(this->harness.runUntil([&] { return delegate.ended() == 1; }));
        }
        this->harness.runUntilIdle();
        std::vector<std::string> expected = {decisionText(NavigationType::Other, b),
                                             decisionText(NavigationType::Other, inner)};
        if (c.innerAnswer)
            expected.insert(expected.end(), {"did-start", "did-finish"});
        EXPECT_EQ(delegate.events, expected);
        EXPECT_EQ(web->committedUrl(), c.committedPath[0] ? this->harness.url(c.committedPath) : "");
        EXPECT_EQ(this->harness.requestsSent() - sentBefore, c.innerAnswer ? 1u : 0u);
        web->setDelegate(nullptr);
    }
}

// The pseudo-host never reaches the network: the backend reports the start and then host-not-found.
TYPED_TEST_P(WebViewContract, PseudoHostFailsWithHostNotFoundWithoutRequest) {
    auto& web = *this->web;
    auto& events = this->delegate.events;
    for (const std::string url :
         {"http://tavrine/chargeRequest?send_data=e30=", "http://TAVRINE:8080/transferStartResponse?status=0",
          "https://tavrine./x"}) {
        events.clear();
        web.loadRequest(get(url));
        ASSERT_TRUE(this->runUntilEnded(1)) << url;
        EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, url), "did-start",
                                        failText(platform::UrlError::CannotFindHost)));
        EXPECT_EQ(this->delegate.lastError.failingUrl, url);
        EXPECT_EQ(web.committedUrl(), "");
    }
    EXPECT_EQ(this->harness.requestsSent(), 0u);
    // A reload never repeats a command: with no page shown it does nothing, else it shows the page again.
    events.clear();
    web.reload();
    EXPECT_THAT(events, IsEmpty());
    this->show(this->harness.url("/a"));
    web.loadRequest(get("http://tavrine/chargeRequest"));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
    EXPECT_FALSE(web.canGoBack());
    events.clear();
    web.reload();
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Reload, this->harness.url("/a"))));
}

// A scheme the engine cannot show fails at once, without a start and without touching the load in flight.
TYPED_TEST_P(WebViewContract, OtherSchemesCannotBeShown) {
    auto& web = *this->web;
    const std::string command = "link:app_control@new_webview_url=http://example.invalid/";
    web.loadRequest(get(this->harness.url("/a")));
    ASSERT_TRUE(this->harness.runUntil([&] { return this->delegate.count("did-start") == 1; }));
    this->harness.simulateNavigation(web, command, NavigationType::LinkClicked);
    ASSERT_TRUE(this->runUntilEnded(2));
    // The page in flight and the refusal end independently, in either order.
    EXPECT_THAT(this->delegate.events,
                ::testing::UnorderedElementsAre(
                    decisionText(NavigationType::Other, this->harness.url("/a")), "did-start",
                    decisionText(NavigationType::LinkClicked, command),
                    failText(WebError::kCannotShowUrl, WebError::kWebKitDomain), "did-finish"));
    EXPECT_EQ(this->delegate.count("did-start"), 1u);
    EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
    // The blank page is the one page of another scheme that shows.
    this->delegate.events.clear();
    web.loadRequest(get("about:blank"));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(this->delegate.events.back(), "did-finish");
    EXPECT_EQ(web.committedUrl(), "about:blank");
    EXPECT_EQ(this->harness.requestsSent(), 1u);
}

// URL-loading errors come in the phone platform's numbers; a failed load keeps the committed page.
TYPED_TEST_P(WebViewContract, UrlErrorsUsePhoneCodes) {
    auto& web = *this->web;
    this->show(this->harness.url("/a"));
    struct Case {
        UrlRequest request;
        int code;
    };
    const std::vector<Case> cases = {
        {get(this->harness.refusedUrl()), platform::UrlError::CannotConnectToHost},
        {get(this->harness.unknownHostUrl()), platform::UrlError::CannotFindHost},
        {this->harness.timingOutRequest(), platform::UrlError::TimedOut},
    };
    for (const auto& c : cases) {
        this->delegate.events.clear();
        web.loadRequest(c.request);
        ASSERT_TRUE(this->runUntilEnded(1)) << c.request.url;
        EXPECT_THAT(this->delegate.events, ElementsAre(decisionText(NavigationType::Other, c.request.url),
                                                       "did-start", failText(c.code)));
        EXPECT_EQ(this->delegate.lastError.failingUrl, c.request.url);
        EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
        EXPECT_FALSE(web.isLoading());
    }
    // An answer with an error status is still a page.
    this->delegate.events.clear();
    web.loadRequest(get(this->harness.url("/missing")));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(this->delegate.events.back(), "did-finish");
    EXPECT_EQ(web.pageStatusCode(), 404);
}

// A new load or stopLoading cancels a started one, which reports -999; an unstarted one just goes.
TYPED_TEST_P(WebViewContract, CancelledLoadReportsCancelled) {
    auto& web = *this->web;
    auto& events = this->delegate.events;
    const std::string slow = this->harness.url("/slow"), a = this->harness.url("/a");
    const auto started = [&] { return this->delegate.count("did-start") == 1; };

    web.loadRequest(get(slow));
    ASSERT_TRUE(this->harness.runUntil(started));
    web.loadRequest(get(a));
    ASSERT_TRUE(this->runUntilEnded(2));
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, slow), "did-start",
                                    decisionText(NavigationType::Other, a),
                                    failText(platform::UrlError::Cancelled), "did-start", "did-finish"));
    EXPECT_EQ(web.committedUrl(), a);

    events.clear();
    web.loadRequest(get(slow));
    ASSERT_TRUE(this->harness.runUntil(started));
    web.stopLoading();
    EXPECT_FALSE(web.isLoading());
    EXPECT_EQ(events.back(), "did-start");
    ASSERT_TRUE(this->runUntilEnded(1));
    this->harness.runUntilIdle();
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, slow), "did-start",
                                    failText(platform::UrlError::Cancelled)));
    EXPECT_EQ(this->delegate.lastError.failingUrl, slow);

    // Stopped before its start was reported, a load leaves no trace.
    events.clear();
    web.loadRequest(get(slow));
    web.stopLoading();
    web.loadRequest(get(a));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, slow),
                                    decisionText(NavigationType::Other, a), "did-start", "did-finish"));
}

// "document.URL" answers the committed address after redirects; other scripts answer "" and do nothing.
TYPED_TEST_P(WebViewContract, DocumentUrlAnswersCommittedAddress) {
    auto& web = *this->web;
    const std::string callout = "document.documentElement.style.webkitTouchCallout = 'none';";
    EXPECT_EQ(web.stringByEvaluatingJavaScript("document.URL"), "");
    web.loadRequest(get(this->harness.url("/redirect")));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(this->delegate.events.back(), "did-finish");
    EXPECT_EQ(web.stringByEvaluatingJavaScript("document.URL"), this->harness.url("/a"));
    EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
    EXPECT_EQ(web.stringByEvaluatingJavaScript(callout), "");
    EXPECT_EQ(web.stringByEvaluatingJavaScript("location.href = 'http://example.invalid/'"), "");
    this->harness.runUntilIdle();
    EXPECT_EQ(this->delegate.events.size(), 4u);
    EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
    // The page shown is the end of the chain, so a reload asks for that address.
    this->delegate.events.clear();
    web.reload();
    EXPECT_THAT(this->delegate.events,
                ElementsAre(decisionText(NavigationType::Reload, this->harness.url("/a"))));
}

// The back list holds committed pages; reload repeats the shown page, or the first one that failed.
TYPED_TEST_P(WebViewContract, BackListAndReloadFollowCommittedPages) {
    auto& web = *this->web;
    const std::string a = this->harness.url("/a"), b = this->harness.url("/b"), c = this->harness.url("/c");
    web.loadRequest(get(this->harness.refusedUrl()));
    ASSERT_TRUE(this->runUntilEnded(1));
    this->delegate.events.clear();
    web.reload();
    EXPECT_THAT(this->delegate.events,
                ElementsAre(decisionText(NavigationType::Reload, this->harness.refusedUrl())));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_FALSE(web.canGoBack());

    this->show(a);
    this->show(b);
    this->show(b);
    this->show(c);
    web.loadRequest(get(this->harness.refusedUrl()));
    ASSERT_TRUE(this->runUntilEnded(1));
    this->delegate.events.clear();
    web.reload();
    EXPECT_THAT(this->delegate.events, ElementsAre(decisionText(NavigationType::Reload, c)));
    ASSERT_TRUE(this->runUntilEnded(1));
    for (const std::string& expected : {b, a}) {
        ASSERT_TRUE(web.canGoBack());
        this->delegate.events.clear();
        web.goBack();
        ASSERT_TRUE(this->runUntilEnded(1));
        EXPECT_EQ(web.committedUrl(), expected);
    }
    EXPECT_FALSE(web.canGoBack());
    web.goBack();
    EXPECT_FALSE(web.isLoading());
    // A new page after going back drops the pages ahead.
    this->show(c);
    web.goBack();
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(web.committedUrl(), a);
    EXPECT_FALSE(web.canGoBack());
}

// Every redirect is decided again as a navigation of type "other" and followed only when let through;
// a load asked for inside that decision takes the place of the redirected one.
TYPED_TEST_P(WebViewContract, RedirectsAskTheDecisionAgain) {
    auto& web = *this->web;
    auto& events = this->delegate.events;
    const std::string redirect = this->harness.url("/redirect"), a = this->harness.url("/a"),
                      b = this->harness.url("/b"), c = this->harness.url("/c");
    const std::size_t sent = this->harness.requestsSent();
    web.loadRequest(get(redirect));
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, redirect), "did-start",
                                    decisionText(NavigationType::Other, a), "did-finish"));
    EXPECT_EQ(web.committedUrl(), a);
    EXPECT_EQ(this->harness.requestsSent() - sent, 2u);

    this->show(b);
    this->delegate.decide = [&](const UrlRequest& request, NavigationType) { return request.url != a; };
    const std::size_t beforeRefused = this->harness.requestsSent();
    web.loadRequest(get(redirect));
    ASSERT_TRUE(this->runUntilEnded(1));
    this->harness.runUntilIdle();
    EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, redirect), "did-start",
                                    decisionText(NavigationType::Other, a),
                                    failText(WebError::kFrameLoadInterrupted, WebError::kWebKitDomain)));
    EXPECT_EQ(web.committedUrl(), b);
    EXPECT_EQ(this->harness.requestsSent() - beforeRefused, 1u) << "the refused address is not fetched";

    events.clear();
    this->delegate.decide = [&](const UrlRequest& request, NavigationType) {
        if (request.url == a)
            web.loadRequest(get(c));
        return true;
    };
    web.loadRequest(get(redirect));
    ASSERT_TRUE(this->runUntilEnded(2));
    EXPECT_THAT(events,
                ElementsAre(decisionText(NavigationType::Other, redirect), "did-start",
                            decisionText(NavigationType::Other, a), decisionText(NavigationType::Other, c),
                            failText(platform::UrlError::Cancelled), "did-start", "did-finish"));
    EXPECT_EQ(web.committedUrl(), c);
}

// A redirect to the pseudo-host or to another scheme is decided like any other; let through, it ends as
// a navigation to it does, refused it is interrupted, and neither is ever looked up or fetched.
TYPED_TEST_P(WebViewContract, RedirectsToCommandsAreNeverFetched) {
    auto& web = *this->web;
    auto& events = this->delegate.events;
    struct Case {
        const char* path;
        const char* target;
        std::string letThrough;
    };
    const std::vector<Case> cases = {
        {"/to-pseudo-host", kRedirectedCommand, failText(platform::UrlError::CannotFindHost)},
        {"/to-link", kRedirectedLink, failText(WebError::kCannotShowUrl, WebError::kWebKitDomain)},
    };
    for (const Case& c : cases) {
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + (answer ? " let through" : " refused"));
            this->show(this->harness.url("/a"));
            this->delegate.decide = [&](const UrlRequest& request, NavigationType) {
                return request.url != c.target || answer;
            };
            const std::size_t sent = this->harness.requestsSent();
            web.loadRequest(get(this->harness.url(c.path)));
            ASSERT_TRUE(this->runUntilEnded(1));
            this->harness.runUntilIdle();
            const std::string end =
                answer ? c.letThrough : failText(WebError::kFrameLoadInterrupted, WebError::kWebKitDomain);
            EXPECT_THAT(events, ElementsAre(decisionText(NavigationType::Other, this->harness.url(c.path)),
                                            "did-start", decisionText(NavigationType::Other, c.target), end));
            EXPECT_EQ(this->delegate.lastError.failingUrl, c.target);
            EXPECT_EQ(this->harness.requestsSent() - sent, 1u);
            EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));
            this->delegate.decide = nullptr;
        }
    }
}

// The decision hears the frame that navigates and its document: for the web view's own loads the main
// frame with the page it shows, for a redirect the frame of the load with the address that redirected.
TYPED_TEST_P(WebViewContract, DecisionsTellTheFrameAndItsDocument) {
    using Kind = platform::NavigationFrame::Kind;
    const auto frame = [](Kind kind, const std::string& url) {
        return platform::NavigationFrame{kind, platform::WebOrigin::of(url)};
    };
    auto& web = *this->web;
    auto& frames = this->delegate.frames;
    web.loadRequest(get(this->harness.foreignUrl("/a")));
    ASSERT_TRUE(this->runUntilEnded(1));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (platform::NavigationFrame{Kind::Main, std::nullopt})) << "no page is shown yet";

    frames.clear();
    this->delegate.events.clear();
    web.loadRequest(get(this->harness.url("/redirect")));
    ASSERT_TRUE(this->runUntilEnded(1));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frame(Kind::Main, this->harness.foreignUrl("/a")));
    EXPECT_EQ(frames[1], frame(Kind::Main, this->harness.url("/redirect")));
}

TYPED_TEST_P(WebViewContract, ScrollViewStateIsKept) {
    auto& web = *this->web;
    EXPECT_TRUE(web.bounces());
    web.setContentOffset(0, 240);
    web.setBounces(false);
    this->show(this->harness.url("/a"));
    EXPECT_EQ(web.contentOffset(), std::make_pair(0.0, 240.0));
    EXPECT_FALSE(web.bounces());
    web.setContentOffset(0, 0);
    EXPECT_EQ(web.contentOffset(), std::make_pair(0.0, 0.0));
}

// The registered user agent goes with every page request unless the request names its own.
TYPED_TEST_P(WebViewContract, PageRequestsCarryRegisteredUserAgentAndOwnHeaders) {
    auto& web = *this->web;
    this->harness.registerUserAgent("Engine/1; HestralWebview/1.1.0");
    UrlRequest request = get(this->harness.url("/a"));
    request.headers = {{"X-Session", "s1"}};
    web.loadRequest(request);
    ASSERT_TRUE(this->runUntilEnded(1));
    auto headers = this->harness.lastSentHeaders();
    EXPECT_THAT(headers, ::testing::Contains(std::make_pair(std::string("X-Session"), std::string("s1"))));
    EXPECT_THAT(headers, ::testing::Contains(std::make_pair(std::string("User-Agent"),
                                                            std::string("Engine/1; HestralWebview/1.1.0"))));
    this->delegate.events.clear();
    request.headers = {{"user-agent", "Own/2"}};
    web.loadRequest(request);
    ASSERT_TRUE(this->runUntilEnded(1));
    int agents = 0;
    for (const auto& [name, value] : this->harness.lastSentHeaders()) {
        if (name == "User-Agent" || name == "user-agent") {
            ++agents;
            EXPECT_EQ(value, "Own/2");
        }
    }
    EXPECT_EQ(agents, 1);
}

// Clearing the delegate or destroying the backend, even from inside a callback, ends every callback.
TYPED_TEST_P(WebViewContract, ClearedDelegateOrDestroyedBackendGetsNoCallbacks) {
    auto& web = *this->web;
    web.loadRequest(get(this->harness.url("/a")));
    ASSERT_TRUE(this->harness.runUntil([&] { return this->delegate.count("did-start") == 1; }));
    web.setDelegate(nullptr);
    this->harness.runUntilIdle();
    EXPECT_EQ(this->delegate.events.size(), 2u);
    EXPECT_FALSE(web.isLoading());
    EXPECT_EQ(web.committedUrl(), this->harness.url("/a"));

    for (const std::string path : {"/a", "/slow"}) {
        auto doomed = this->harness.make();
        RecordingDelegate delegate;
        doomed->setDelegate(&delegate);
        delegate.onStart = [&] { doomed.reset(); };
        doomed->loadRequest(get(this->harness.url(path)));
        doomed->stopLoading();
        doomed->loadRequest(get(this->harness.url(path)));
        ASSERT_TRUE(this->harness.runUntil([&] { return doomed == nullptr; })) << path;
        this->harness.runUntilIdle();
        EXPECT_EQ(delegate.events.back(), "did-start") << path;
    }
}

// A page shown from text stands at its base address: the decision is asked for it, nothing is fetched,
// and without a base the page is "about:blank".
TYPED_TEST_P(WebViewContract, TextPagesStandAtTheirBaseAddressWithoutARequest) {
    auto& web = *this->web;
    const std::string base = this->harness.url("/menu/");
    const std::size_t sent = this->harness.requestsSent();
    web.loadHTMLString("<p><a href=\"help\">help</a></p>", base);
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_THAT(this->delegate.events,
                ElementsAre(decisionText(NavigationType::Other, base), "did-start", "did-finish"));
    EXPECT_EQ(web.committedUrl(), base);
    EXPECT_EQ(web.stringByEvaluatingJavaScript("document.URL"), base);
    this->delegate.events.clear();
    web.loadHTMLString("<p>no base</p>", "");
    ASSERT_TRUE(this->runUntilEnded(1));
    EXPECT_EQ(this->delegate.events.back(), "did-finish");
    EXPECT_EQ(web.committedUrl(), "about:blank");
    EXPECT_EQ(this->harness.requestsSent(), sent);

    // A refused decision shows nothing.
    this->delegate.events.clear();
    this->delegate.decide = [](const UrlRequest&, NavigationType) { return false; };
    web.loadHTMLString("<p>refused</p>", base);
    this->harness.runUntilIdle();
    EXPECT_THAT(this->delegate.events, ElementsAre(decisionText(NavigationType::Other, base)));
    EXPECT_EQ(web.committedUrl(), "about:blank");
}

// Web views on one screen (a page with a popup and its second layer over it) load side by side: each
// hears only its own loads, and blanking or stopping one leaves the others alone.
TYPED_TEST_P(WebViewContract, SeveralWebViewsLoadSideBySide) {
    auto& game = *this->web;
    auto popup = this->harness.make();
    auto layer = this->harness.make();
    RecordingDelegate popupDelegate, layerDelegate;
    popup->setDelegate(&popupDelegate);
    layer->setDelegate(&layerDelegate);
    const std::string a = this->harness.url("/a"), b = this->harness.url("/b"), c = this->harness.url("/c");
    const auto finished = [](const std::string& url) {
        return ElementsAre(decisionText(NavigationType::Other, url), "did-start", "did-finish");
    };

    game.loadRequest(get(a));
    popup->loadRequest(get(b));
    layer->loadRequest(get(c));
    ASSERT_TRUE(this->harness.runUntil([&] {
        return this->delegate.ended() == 1 && popupDelegate.ended() == 1 && layerDelegate.ended() == 1;
    }));
    EXPECT_THAT(this->delegate.events, finished(a));
    EXPECT_THAT(popupDelegate.events, finished(b));
    EXPECT_THAT(layerDelegate.events, finished(c));

    // Closing the layer blanks it; the pages under it stay as they are.
    layerDelegate.events.clear();
    layer->loadRequest(get("about:blank"));
    ASSERT_TRUE(this->harness.runUntil([&] { return layerDelegate.ended() == 1; }));
    EXPECT_EQ(layer->committedUrl(), "about:blank");
    EXPECT_EQ(game.committedUrl(), a);
    EXPECT_EQ(popup->committedUrl(), b);

    // Stopping the game page's load cancels it alone.
    this->delegate.events.clear();
    game.loadRequest(get(this->harness.url("/slow")));
    ASSERT_TRUE(this->harness.runUntil([&] { return this->delegate.count("did-start") == 1; }));
    game.stopLoading();
    ASSERT_TRUE(this->runUntilEnded(1));
    this->harness.runUntilIdle();
    EXPECT_EQ(this->delegate.events.back(), failText(platform::UrlError::Cancelled));
    EXPECT_EQ(popupDelegate.events.size(), 3u);
    EXPECT_EQ(layerDelegate.events.size(), 3u);
    EXPECT_EQ(popup->committedUrl(), b);
}

REGISTER_TYPED_TEST_SUITE_P(WebViewContract, DecisionIsAskedForEveryNavigationAndCallbacksComeLater,
                            RefusedNavigationLoadsNothing, LoadRequestedInsideDecisionSupersedesDecidedOne,
                            PseudoHostFailsWithHostNotFoundWithoutRequest, OtherSchemesCannotBeShown,
                            UrlErrorsUsePhoneCodes, CancelledLoadReportsCancelled,
                            DocumentUrlAnswersCommittedAddress, BackListAndReloadFollowCommittedPages,
                            RedirectsAskTheDecisionAgain, RedirectsToCommandsAreNeverFetched,
                            DecisionsTellTheFrameAndItsDocument, ScrollViewStateIsKept,
                            PageRequestsCarryRegisteredUserAgentAndOwnHeaders,
                            ClearedDelegateOrDestroyedBackendGetsNoCallbacks,
                            TextPagesStandAtTheirBaseAddressWithoutARequest, SeveralWebViewsLoadSideBySide);

}  // namespace webcontract
