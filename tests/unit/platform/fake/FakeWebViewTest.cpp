#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWebViewFactory.h"
#include "unit/platform/WebViewContract.h"

namespace {

using platform::NavigationType;
using platform::UrlError;
using platform::UrlRequest;
using platform::fake::FakeWebPage;
using platform::fake::FakeWebViewBackend;
using ::testing::ElementsAre;
using webcontract::decisionText;
using webcontract::failText;
using webcontract::get;
using webcontract::RecordingDelegate;

class FakeWebViewTest : public ::testing::Test {
  protected:
    FakeWebViewBackend& make() {
        owned.push_back(factory.makeWebView());
        auto& backend = static_cast<FakeWebViewBackend&>(*owned.back());
        backend.setDelegate(&delegate);
        return backend;
    }

    platform::fake::FakePlatform platform;
    platform::fake::FakeWebViewFactory factory;
    RecordingDelegate delegate;
    std::vector<std::unique_ptr<platform::WebViewBackend>> owned;
};

// The test decides when each step of a load happens.
TEST_F(FakeWebViewTest, DeliversOneStepAtATime) {
    auto& web = make();
    web.loadRequest(get("http://site.test/"));
    EXPECT_TRUE(web.hasPendingSteps());
    ASSERT_TRUE(web.deliverNext());
    EXPECT_EQ(delegate.events.back(), "did-start");
    EXPECT_TRUE(web.isLoading());
    EXPECT_EQ(web.committedUrl(), "");
    ASSERT_TRUE(web.deliverNext());
    EXPECT_EQ(delegate.events.back(), "did-finish");
    EXPECT_FALSE(web.deliverNext());
    EXPECT_FALSE(web.hasPendingSteps());
    // Unknown addresses get the default page, which a test may turn into a failure.
    factory.site().setDefaultPage(FakeWebPage::failing(UrlError::NotConnectedToInternet));
    web.simulateScriptNavigation("http://site.test/other");
    EXPECT_EQ(web.settle(), 2u);
    EXPECT_EQ(delegate.events.back(), failText(UrlError::NotConnectedToInternet));
    EXPECT_EQ(web.decisions().back().type, NavigationType::Other);
}

// Decisions, requests and scripts are logged as the web view saw them.
TEST_F(FakeWebViewTest, LogsDecisionsLoadsAndScripts) {
    auto& web = make();
    auto& site = factory.site();
    site.setPage("http://site.test/post", FakeWebPage::redirect("http://site.test/kept", 307));
    site.setPage("http://site.test/kept", FakeWebPage::redirect("http://site.test/final"));
    delegate.decide = [](const UrlRequest& request, NavigationType) {
        return request.url != "http://site.test/no";
    };
    web.simulateLinkClick("http://site.test/no");
    UrlRequest form = get("http://site.test/post");
    form.method = "POST";
    form.body = "pop_up_id=7";
    form.headers = {{"X-Id", "1"}};
    web.loadRequest(form);
    web.settle();
    web.stringByEvaluatingJavaScript("document.URL");

    // Each redirect is decided again, with the headers the request goes on with.
    ASSERT_EQ(web.decisions().size(), 4u);
    EXPECT_EQ(web.decisions()[0].url, "http://site.test/no");
    EXPECT_EQ(web.decisions()[0].type, NavigationType::LinkClicked);
    EXPECT_FALSE(web.decisions()[0].answer);
    EXPECT_EQ(web.decisions()[1].headers, form.headers);
    EXPECT_TRUE(web.decisions()[1].answer);
    EXPECT_EQ(web.decisions()[3].url, "http://site.test/final");
    EXPECT_EQ(web.decisions()[3].type, NavigationType::Other);
    EXPECT_EQ(web.decisions()[3].headers, form.headers);
    ASSERT_EQ(web.loads().size(), 3u);
    // A 307 keeps the method and body; a 302 turns the request into a plain GET.
    EXPECT_EQ(web.loads()[1].method, "POST");
    EXPECT_EQ(web.loads()[1].body, "pop_up_id=7");
    EXPECT_EQ(web.loads()[2].url, "http://site.test/final");
    EXPECT_EQ(web.loads()[2].method, "GET");
    EXPECT_FALSE(web.loads()[2].body.has_value());
    EXPECT_EQ(web.loads()[2].headers, form.headers);
    EXPECT_THAT(web.scripts(), ElementsAre("document.URL"));
    web.clearLogs();
    EXPECT_TRUE(web.decisions().empty() && web.loads().empty() && web.scripts().empty());
}

// Redirects that never end fail without a page once the chain is too long; each hop was decided.
TEST_F(FakeWebViewTest, EndlessRedirectsFail) {
    auto& web = make();
    factory.site().setPage("http://site.test/loop", FakeWebPage::redirect("http://site.test/loop"));
    web.loadRequest(get("http://site.test/loop"));
    web.settle();
    EXPECT_EQ(delegate.events.back(), failText(UrlError::HttpTooManyRedirects));
    EXPECT_EQ(web.loads().size(), platform::WebViewNavigator::kMaxRedirects + 1u);
    EXPECT_EQ(web.decisions().size(), platform::WebViewNavigator::kMaxRedirects + 1u);
    EXPECT_EQ(web.committedUrl(), "");
}

// The factory lists the live web views; one that goes leaves the list, also after the factory went.
TEST_F(FakeWebViewTest, FactoryListsLiveBackends) {
    auto& first = make();
    auto& second = make();
    EXPECT_THAT(factory.backends(), ElementsAre(&first, &second));
    EXPECT_EQ(factory.last(), &second);
    first.loadRequest(get("http://site.test/1"));
    second.loadRequest(get("http://site.test/2"));
    EXPECT_EQ(factory.settleAll(), 4u);
    EXPECT_EQ(first.committedUrl(), "http://site.test/1");
    EXPECT_EQ(second.committedUrl(), "http://site.test/2");
    owned.erase(owned.begin());
    EXPECT_THAT(factory.backends(), ElementsAre(&second));
    EXPECT_EQ(factory.madeCount(), 2u);

    auto orphan = std::make_unique<platform::fake::FakeWebViewFactory>();
    auto survivor = orphan->makeWebView();
    orphan.reset();
    survivor->loadRequest(get("http://site.test/"));
    EXPECT_EQ(static_cast<FakeWebViewBackend&>(*survivor).settle(), 2u);
    survivor.reset();
}

// A delegate that reloads after every failure cannot hang a test: settle() gives up.
TEST_F(FakeWebViewTest, SettleEndsWhenLoadsNeverStop) {
    auto& web = make();
    factory.site().setDefaultPage(FakeWebPage::failing(UrlError::TimedOut));
    struct Reloader : RecordingDelegate {
        FakeWebViewBackend* web = nullptr;
        void webViewDidFailLoad(const platform::WebError&) override { web->reload(); }
    } reloader;
    reloader.web = &web;
    web.setDelegate(&reloader);
    web.loadRequest(get("http://site.test/"));
    EXPECT_EQ(web.settle(), FakeWebViewBackend::kMaxStepsPerSettle);
    EXPECT_TRUE(web.hasPendingSteps());
    web.setDelegate(nullptr);
}

}  // namespace
