// The one cookie store and WebKit's cookies kept in step both ways, and the shared URL cache.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WebViewGtkHarness.h"
#include "platform/gtk/GtkUrlCache.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/linux/LinuxUrlCache.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "unit/platform/WebViewContract.h"

namespace desktoptest {
namespace {

class WebViewCookieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness.server().setPage("/native", {200, "{}", {{"Set-Cookie", "native=n1; Path=/"}}, false});
        harness.server().setPage("/page", {200,
                                           "<script>document.cookie = 'script=s1; path=/';</script>",
                                           {{"Set-Cookie", "header=h1; Path=/"}},
                                           false});
        web->setDelegate(&delegate);
    }
    void TearDown() override { web->setDelegate(nullptr); }

    void show(const std::string& path) {
        delegate.events.clear();
        web->loadRequest(webcontract::get(harness.url(path)));
        ASSERT_TRUE(harness.runUntil([&] { return delegate.ended() >= 1; })) << path;
        ASSERT_EQ(delegate.events.back(), "did-finish") << path;
    }
    bool storeHas(const std::string& name) {
        for (const auto& cookie : harness.platform().cookieStorage().cookiesForUrl(harness.url("/")))
            if (cookie.name == name)
                return true;
        return false;
    }

    WebViewGtkHarness harness;
    webcontract::RecordingDelegate delegate;
    std::unique_ptr<platform::GtkWebViewBackend> web = harness.make();
};

TEST_F(WebViewCookieTest, NativeAnswersCookiesReachTheNextPage) {
    bool answered = false;
    harness.platform().urlLoader().sendAsynchronous(webcontract::get(harness.url("/native")),
                                                    [&](auto, auto, auto) { answered = true; });
    ASSERT_TRUE(harness.runUntil([&] { return answered; }));
    show("/a");
    EXPECT_EQ(harness.server().received().back().header("Cookie"), "native=n1");

    // A cookie the store drops is gone from the pages too.
    harness.platform().cookieStorage().deleteAllCookies();
    show("/b");
    EXPECT_FALSE(harness.server().received().back().header("Cookie"));
}

TEST_F(WebViewCookieTest, PageCookiesReachTheStoreWithoutEcho) {
    show("/page");
    ASSERT_TRUE(harness.runUntil([&] { return storeHas("header") && storeHas("script"); }));
    // The app's own requests carry them now.
    bool answered = false;
    harness.platform().urlLoader().sendAsynchronous(webcontract::get(harness.url("/a")),
                                                    [&](auto, auto, auto) { answered = true; });
    ASSERT_TRUE(harness.runUntil([&] { return answered; }));
    const std::string sent = harness.server().received().back().header("Cookie").value_or("");
    EXPECT_NE(sent.find("header=h1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("script=s1"), std::string::npos) << sent;
    // Each side's echo settles: no write is left on its way and the store holds each cookie once.
    harness.runUntilIdle();
    EXPECT_TRUE(harness.cookieSync().settled());
    EXPECT_EQ(harness.platform().cookieStorage().cookies().size(), 2u);

    struct stat info {};
    ASSERT_EQ(::stat(harness.engine().cookieFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// WebKit keeps a Cookie header only from its own jar, so a request with cookies of its own (the start
// page with the stored session) reaches the wire through the app's loader, with the store's cookies;
// WebKit then shows the answer as that address's page, and the cookies it sets are everybody's.
TEST_F(WebViewCookieTest, ARequestsOwnCookiesReachTheWireWithTheStores) {
    harness.server().setPage(
        "/start", {200,
                   "<html><body><script>document.title = 'shown ' + document.cookie;"
                   "</script></body></html>",
                   {{"Set-Cookie", "restored=r1; Path=/"}, {"Content-Type", "text/html; charset=utf-8"}},
                   false});
    platform::Cookie stored;
    stored.name = "native";
    stored.value = "n1";
    stored.domain = "127.0.0.1";
    harness.platform().cookieStorage().setCookie(stored);
    platform::UrlRequest request = webcontract::get(harness.url("/start"));
    request.headers = {{"Cookie", "TVX_LOGIN_SESSION=s1; CakeCookie[guest_uid]=gu1"}};
    web->loadRequest(request);
    ASSERT_TRUE(harness.runUntil([&] { return delegate.ended() >= 1; }));
    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{
                  webcontract::decisionText(platform::NavigationType::Other, harness.url("/start")),
                  "did-start", "did-finish"}));
    EXPECT_EQ(harness.server().received().back().header("Cookie"),
              "TVX_LOGIN_SESSION=s1; CakeCookie[guest_uid]=gu1; native=n1");
    EXPECT_EQ(web->committedUrl(), harness.url("/start"));
    EXPECT_EQ(web->pageStatusCode(), 200);
    EXPECT_TRUE(harness.runScriptUntilTitle(*web, "", "shown native=n1; restored=r1"));
    EXPECT_TRUE(storeHas("restored"));
    EXPECT_FALSE(storeHas("TVX_LOGIN_SESSION")) << "the request's own cookies are not stored";

    // The page's next load is WebKit's own and carries the store's cookies only.
    show("/a");
    EXPECT_EQ(harness.server().received().back().header("Cookie"), "native=n1; restored=r1");
}

TEST_F(WebViewCookieTest, ClearingTheUrlCacheEmptiesBothCaches) {
    platform::GtkUrlCache cache(harness.engine(), &harness.platform().urlCache());
    cache.removeAllCachedResponses();
    EXPECT_EQ(harness.platform().urlCache().clearCount(), 1);
    EXPECT_TRUE(harness.runUntil([&] { return cache.engineClears() == 1; }));
}

}  // namespace
}  // namespace desktoptest
