#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/CookieStorage.h"
#include "unit/platform/WebViewContract.h"
#include "unit/platform/linux/HeadlessHarness.h"

namespace {

using platform::NavigationType;
using platform::UrlRequest;
using webcontract::get;
using webcontract::RecordingDelegate;

class HeadlessWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override { web->setDelegate(&delegate); }

    void load(const UrlRequest& request) {
        delegate.events.clear();
        web->loadRequest(request);
        ASSERT_TRUE(harness.runUntil([&] { return delegate.ended() == 1; })) << request.url;
    }
    const testsupport::ReceivedRequest& lastReceived() { return harness.server().received().back(); }
    UrlRequest post(const std::string& path, const std::string& body) {
        UrlRequest request = get(harness.url(path));
        request.method = "POST";
        request.body = body;
        return request;
    }

    webheadless::HeadlessHarness harness;
    RecordingDelegate delegate;
    std::unique_ptr<platform::HeadlessWebViewBackend> web = harness.make();
};

// Pages and the app's own requests share one cookie storage, both ways.
TEST_F(HeadlessWebViewTest, PagesShareTheCookieStorage) {
    harness.server().setPage("/login", {200, "welcome", {{"Set-Cookie", "vsid=v123; Path=/"}}, false});
    load(get(harness.url("/login")));
    const auto stored = platform::current().cookieStorage->cookies();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "vsid");
    EXPECT_EQ(stored[0].value, "v123");

    platform::Cookie own;
    own.name = "CakeCookie[guest_uid]";
    own.value = "g1";
    own.domain = "127.0.0.1";
    platform::current().cookieStorage->setCookie(own);
    load(get(harness.url("/a")));
    const auto& headers = lastReceived().headers;
    const auto cookie =
        std::find_if(headers.begin(), headers.end(), [](const auto& h) { return h.first == "Cookie"; });
    ASSERT_NE(cookie, headers.end());
    EXPECT_THAT(cookie->second, ::testing::HasSubstr("vsid=v123"));
    EXPECT_THAT(cookie->second, ::testing::HasSubstr("CakeCookie[guest_uid]=g1"));
}

// A request that names cookies of its own (the start page with the stored session) sends them with the
// storage's, its own winning, though the storage's cookie jar would replace or drop the header.
TEST_F(HeadlessWebViewTest, RequestsOwnCookiesGoWithTheStorages) {
    platform::Cookie stored;
    stored.domain = "127.0.0.1";
    for (const auto& [name, value] : {std::pair{"vsid", "jar"}, std::pair{"PHPSESSID", "p0"}}) {
        stored.name = name;
        stored.value = value;
        platform::current().cookieStorage->setCookie(stored);
    }
    UrlRequest request = get(harness.url("/a"));
    request.headers = {{"Cookie", "TVX_LOGIN_SESSION=s1; PHPSESSID=p1"}};
    const auto sentCookie = [&] {
        for (const auto& [name, value] : lastReceived().headers)
            if (name == "Cookie")
                return value;
        return std::string();
    };
    load(request);
    EXPECT_EQ(sentCookie(), "TVX_LOGIN_SESSION=s1; PHPSESSID=p1; vsid=jar");
    // A reload sends them again.
    delegate.events.clear();
    web->reload();
    ASSERT_TRUE(harness.runUntil([&] { return delegate.ended() == 1; }));
    EXPECT_EQ(sentCookie(), "TVX_LOGIN_SESSION=s1; PHPSESSID=p1; vsid=jar");
}

// The driver reads the page's status and body; a request with a method and body goes as given.
TEST_F(HeadlessWebViewTest, KeepsCommittedPageForTheDriver) {
    harness.server().setPage("/popup", {200, "<p>notice 7</p>", {}, false});
    load(post("/popup", "pop_up_id=7"));
    EXPECT_EQ(lastReceived().method, "POST");
    EXPECT_EQ(lastReceived().body, "pop_up_id=7");
    EXPECT_EQ(web->pageStatusCode(), 200);
    EXPECT_EQ(web->pageBody(), "<p>notice 7</p>");

    load(get(harness.url("/redirect")));
    EXPECT_EQ(web->pageBody(), "<p>/a</p>");
    load(get(harness.url("/missing")));
    EXPECT_EQ(web->pageStatusCode(), 404);
    EXPECT_EQ(web->pageBody(), "not here");
    // A failed load leaves the page shown.
    load(get(harness.refusedUrl()));
    EXPECT_EQ(web->pageStatusCode(), 404);
    EXPECT_EQ(web->committedUrl(), harness.url("/missing"));
}

// Each redirect is a request of its own: a 307 sends the method and body again, a 302 a plain GET, and
// the cookies an answer sets on the way are stored.
TEST_F(HeadlessWebViewTest, RedirectHopsAreRequestsOfTheirOwn) {
    harness.server().setPage("/keep",
                             {307, "", {{"Location", "/a"}, {"Set-Cookie", "hop=1; Path=/"}}, false});
    load(post("/keep", "pop_up_id=7"));
    EXPECT_EQ(lastReceived().path, "/a");
    EXPECT_EQ(lastReceived().method, "POST");
    EXPECT_EQ(lastReceived().body, "pop_up_id=7");
    const auto& headers = lastReceived().headers;
    EXPECT_THAT(headers, ::testing::Contains(std::make_pair(std::string("Cookie"), std::string("hop=1"))));

    load(post("/redirect", "pop_up_id=7"));
    EXPECT_EQ(lastReceived().path, "/a");
    EXPECT_EQ(lastReceived().method, "GET");
    EXPECT_EQ(lastReceived().body, "");
    EXPECT_EQ(web->committedUrl(), harness.url("/a"));
}

// From the moment a load goes ahead until it ends, the fast clock is held, also for the pseudo-host.
TEST_F(HeadlessWebViewTest, LoadsHoldTheLoopsIoCount) {
    auto& loop = harness.loop();
    for (const std::string& url : {harness.url("/a"), std::string("http://tavrine/chargeRequest")}) {
        delegate.events.clear();
        web->loadRequest(get(url));
        EXPECT_GE(loop.ioInFlight(), 1) << url;
        ASSERT_TRUE(harness.runUntil([&] { return delegate.ended() == 1; })) << url;
        harness.runUntilIdle();
        EXPECT_EQ(loop.ioInFlight(), 0) << url;
    }
    delegate.decide = [](const UrlRequest&, NavigationType) { return false; };
    web->loadRequest(get(harness.url("/b")));
    EXPECT_EQ(loop.ioInFlight(), 0);
    delegate.decide = nullptr;
    web->loadRequest(get(harness.url("/slow")));
    web.reset();
    harness.runUntilIdle();
    EXPECT_EQ(loop.ioInFlight(), 0);
}

// The driver finds the web views through the factory; one that goes leaves the list.
TEST_F(HeadlessWebViewTest, FactoryListsLiveBackends) {
    auto popup = harness.make();
    EXPECT_THAT(harness.factory().backends(), ::testing::ElementsAre(web.get(), popup.get()));
    harness.factory().backends().back()->simulateNavigation(harness.url("/b"), NavigationType::LinkClicked);
    EXPECT_TRUE(popup->isLoading());
    popup.reset();
    EXPECT_THAT(harness.factory().backends(), ::testing::ElementsAre(web.get()));
}

}  // namespace
