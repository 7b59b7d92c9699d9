/*
 * Checks the web view against a fake engine that comes from the factory in the installed services.
 * A request goes from the view to its delegate for a decision and then to the engine, whose
 * outcome arrives when the test calls `settleAll()`; the recorder keeps the delegate calls so that
 * whole cycles can be compared in order. The view and the engine each hold scroll state, and tests
 * change either side to see what is passed on. The link returned by `setDelegate` has to be held,
 * because the delegate is dropped with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/fake/FakeWebViewFactory.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/WebView.h"
#include "support/FakePlatformTest.h"

using platform::NavigationType;
using platform::UrlRequest;
using platform::WebError;
using platform::fake::FakeWebPage;
using platform::ui::WebView;

namespace {

// Writes down every call in order and answers decisions as told.
struct Recorder : platform::ui::WebViewDelegate {
    // The return value decides whether the load goes on. With `answer` set to false the question
    // is still written down, but no "start" follows it.
    bool webViewShouldStartLoadWithRequestNavigationType(WebView& webView, const UrlRequest& request,
                                                         NavigationType type) override {
        calls.push_back("should " + request.url);
        return answer;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView& webView) override {
        calls.push_back("finish " + webView.committedUrl());
    }
    void webViewDidFailLoadWithError(WebView&, const WebError& error) override {
        calls.push_back("fail " + std::to_string(error.code));
    }
    std::vector<std::string> calls;
    bool answer = true;
};

UrlRequest get(const std::string& url) {
    UrlRequest request;
    request.url = url;
    return request;
}

class WebViewTest : public platform::fake::FakePlatformTest {
  protected:
    // The initialiser puts the factory into its slot in the services before a test body makes its
    // first view, which gets its engine from there.
    platform::fake::FakeWebViewFactory& factory =
        fakes.provide<platform::fake::FakeWebViewFactory>(&platform::Services::webViewFactory);
    Recorder recorder;
};

TEST_F(WebViewTest, ForwardsTheLoadCycleToItsDelegate) {
    WebView view({0, 0, 320, 400});
    const auto link = view.setDelegate(recorder);
    // Makes this one address fail. The recorder later shows the TimedOut error as "fail -1001",
    // while the address on the other host fails with -1003.
    factory.site().setPage("http://site.example/down", FakeWebPage::failing(platform::UrlError::TimedOut));

    view.loadRequest(get("http://site.example/a"));
    EXPECT_TRUE(view.isLoading());
    factory.settleAll();
    view.loadRequest(get("http://site.example/down"));
    factory.settleAll();
    view.loadRequest(get("http://tavrine/chargeRequest"));
    factory.settleAll();
    recorder.answer = false;
    view.loadRequest(get("http://site.example/refused"));
    factory.settleAll();

    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"should http://site.example/a", "start",
                                        "finish http://site.example/a", "should http://site.example/down",
                                        "start", "fail -1001", "should http://tavrine/chargeRequest", "start",
                                        "fail -1003", "should http://site.example/refused"}));
    EXPECT_FALSE(view.isLoading());
    // Neither the two failed loads nor the refused one replaces the page, so the document is still
    // the first address.
    EXPECT_EQ(view.stringByEvaluatingJavaScriptFromString("document.URL"), "http://site.example/a");
}

TEST_F(WebViewTest, NavigationCallsReachTheEngine) {
    WebView view;
    view.loadRequest(get("http://site.example/a"));
    factory.settleAll();
    view.loadRequest(get("http://site.example/b"));
    factory.settleAll();
    // Going back needs two finished loads: the first page is then the entry behind the current
    // one.
    ASSERT_TRUE(view.canGoBack());
    view.goBack();
    factory.settleAll();
    EXPECT_EQ(view.committedUrl(), "http://site.example/a");
    // The reload is stopped before the engine settles. Its decision is still recorded as the
    // latest one, yet the committed address stays the same.
    view.reload();
    view.stopLoading();
    factory.settleAll();
    EXPECT_EQ(factory.last()->decisions().back().type, NavigationType::Reload);
    EXPECT_EQ(view.committedUrl(), "http://site.example/a");

    nlohmann::json dump;
    view.describe(dump);
    EXPECT_EQ(dump["url"], "http://site.example/a");
}

TEST_F(WebViewTest, ScrollViewStateReachesTheEngine) {
    WebView view({0, 0, 320, 400});
    // `last()` refers to the engine of the view made just above; it gives nullptr once that view
    // is gone.
    auto& engine = *factory.last();
    // The scroll view is a real subview, so code that walks the subviews reaches the same object
    // as `scrollView()`.
    ASSERT_EQ(view.subviews().size(), 1u);
    auto* plain = dynamic_cast<platform::ui::ScrollView*>(view.subviews()[0].get());
    ASSERT_EQ(plain, &view.scrollView());
    EXPECT_EQ(plain->frame(), view.bounds());

    plain->setBounces(false);
    EXPECT_FALSE(engine.bounces());
    plain->setContentOffset({0, 120});
    EXPECT_EQ(engine.contentOffset(), (std::pair<double, double>{0, 120}));

    // The player scrolls the page; scrolling to the top again reaches the engine though the model's
    // offset has not changed since.
    view.scrollView().setContentOffset({0, 0});
    engine.setContentOffset(0, 300);
    view.scrollView().setContentOffset({0, 0});
    EXPECT_EQ(engine.contentOffset(), (std::pair<double, double>{0, 0}));
    // The same holds for bouncing: the model is already false from the call above, the engine is
    // switched to true behind its back, and setting false again must still be forwarded.
    engine.setBounces(true);
    view.scrollView().setBounces(false);
    EXPECT_FALSE(engine.bounces());
}

TEST_F(WebViewTest, DelegateLinkEndsWithItsSubscription) {
    WebView view;
    {
        // The subscription ends with this block and takes the delegate with it, so the load below
        // finds nobody to ask.
        const auto link = view.setDelegate(recorder);
        EXPECT_EQ(view.delegate(), &recorder);
    }
    EXPECT_EQ(view.delegate(), nullptr);
    view.loadRequest(get("http://site.example/a"));
    factory.settleAll();
    EXPECT_TRUE(recorder.calls.empty());

    // A link that ends after another delegate took over leaves the newer one alone.
    Recorder second;
    auto first = view.setDelegate(recorder);
    const auto newer = view.setDelegate(second);
    first.reset();
    EXPECT_EQ(view.delegate(), &second);
}

TEST_F(WebViewTest, SubscriptionMayOutliveTheView) {
    // Declared outside the block so that it ends after the view. Resetting it must then not reach
    // for the destroyed view.
    platform::Subscription link;
    {
        WebView view;
        link = view.setDelegate(recorder);
        view.loadRequest(get("http://site.example/a"));
    }
    link.reset();
    // The engine goes with its view, even with a load under way.
    EXPECT_EQ(factory.last(), nullptr);
    // The decision is asked within `loadRequest`, so it is in the list; "start" would have come
    // later and is never reported for a view that is gone.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"should http://site.example/a"});
}

TEST_F(WebViewTest, WithoutAFactoryNothingLoadsAndNothingCallsBack) {
    // Cleared before the view is made, which leaves the view without a backend. Its calls then do
    // nothing, its queries answer false, and the delegate is not even asked for a decision.
    fakes.services().webViewFactory = nullptr;
    WebView view;
    const auto link = view.setDelegate(recorder);
    view.loadRequest(get("http://site.example/a"));
    view.reload();
    view.goBack();
    view.stopLoading();
    view.scrollView().setContentOffset({0, 10});
    fakes.runUntilIdle();

    EXPECT_EQ(view.backend(), nullptr);
    EXPECT_FALSE(view.canGoBack());
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.stringByEvaluatingJavaScriptFromString("document.URL"), "");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(WebViewTest, InterfaceFilesMakeWebViewsOnceRegistered) {
    const std::string text = R"({"format": 1, "root": {"class": "View", "subviews": [
        {"class": "WebView", "outlet": "webView", "frame": [0, 20, 320, 400]}]}})";
    WebView::registerInterfaceClass();
    // Registering the class again does not get in the way of the parsing below.
    WebView::registerInterfaceClass();
    auto loaded = platform::ui::InterfaceFile::parse(text, "Web");
    // `*loaded.error` is only evaluated when the check fails, which is when there is an error to
    // print.
    ASSERT_TRUE(loaded.ok()) << *loaded.error;
    auto* view = dynamic_cast<WebView*>(loaded.root->findByOutlet("webView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), (platform::ui::Rect{0, 20, 320, 400}));
    // The scroll view's frame is in the web view's own coordinates: the offset of 20 belongs to
    // the web view, and the inner frame starts at {0, 0} with the same size.
    EXPECT_EQ(view->scrollView().frame(), (platform::ui::Rect{0, 0, 320, 400}));
    EXPECT_NE(view->backend(), nullptr);
}

}  // namespace
