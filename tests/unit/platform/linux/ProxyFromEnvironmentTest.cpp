/*
 * Checks how proxy variables become a GLib proxy resolver and that the URL loader uses it. The
 * first test hands the resolver a lookup into a map, so its cases do not depend on the real
 * environment, and asks for the proxy of one address each. The second sets the real variable while
 * a loader is made and lets a test server play the proxy.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "platform/linux/ProxyFromEnvironment.h"
#include "support/TestServer.h"

using namespace platform;
using testsupport::TestServer;

namespace {

using Environment = std::map<std::string, std::string>;

// The first proxy the resolver of the environment names for the address; "none" without a resolver.
std::string proxyFor(const Environment& environment, const std::string& url) {
    // An unset variable is nullopt, while one set to empty text stays an empty string. The cases
    // need both, since an empty http_proxy must give way to HTTP_PROXY.
    GProxyResolver* resolver = ProxyFromEnvironment::resolver([&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
    if (!resolver)
        return "none";
    // The caller owns the returned list and the resolver. A failed lookup gives NULL, which
    // g_strfreev accepts, and the result is then empty text.
    gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, nullptr);
    const std::string first = proxies && proxies[0] ? proxies[0] : "";
    g_strfreev(proxies);
    g_object_unref(resolver);
    return first;
}

TEST(ProxyFromEnvironmentTest, TheVariablesChooseTheProxyOfEachAddress) {
    const Environment http{{"http_proxy", "http://proxy:3128"}};
    // https_proxy goes before all_proxy for https, and http falls back to all_proxy as it has no
    // variable of its own. The value "tls:3129" has no scheme and is taken as http.
    const Environment mixed{{"all_proxy", "socks5://any:1080"}, {"https_proxy", "tls:3129"}};
    const Environment exceptions{{"http_proxy", "http://proxy:3128"},
                                 {"no_proxy", "localhost, .internal,10.0.0.0/8"}};
    const struct {
        Environment environment;
        std::string url;
        std::string expected;
    } cases[] = {
        {{}, "http://example.com/", "none"},
        {{{"no_proxy", "localhost"}}, "http://example.com/", "none"},
        {{{"http_proxy", "http://proxy:3128"}, {"no_proxy", "*"}}, "http://example.com/", "none"},
        {http, "http://example.com/", "http://proxy:3128"},
        {http, "https://example.com/", "direct://"},
        {{{"HTTP_PROXY", "proxy:8080"}}, "http://example.com/", "http://proxy:8080"},
        {{{"http_proxy", "http://lower:1"}, {"HTTP_PROXY", "http://upper:2"}},
         "http://example.com/",
         "http://lower:1"},
        {{{"http_proxy", ""}, {"HTTP_PROXY", "http://upper:2"}}, "http://example.com/", "http://upper:2"},
        {mixed, "https://example.com/", "http://tls:3129"},
        {mixed, "http://example.com/", "socks5://any:1080"},
        {exceptions, "http://localhost:8080/", "direct://"},
        {exceptions, "http://game.internal/", "direct://"},
        {exceptions, "http://10.1.2.3/", "direct://"},
        {exceptions, "http://example.com/", "http://proxy:3128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxyFor(c.environment, c.url), c.expected) << c.url;
}

// The loader takes the environment's proxy when it is made: a request for a host that does not exist goes
// to the proxy, which answers for it.
TEST(ProxyFromEnvironmentTest, TheLoaderSendsThroughTheProxyOfTheEnvironment) {
    TestServer proxy;
    proxy.on("/page", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, "from the proxy");
    });
    g_setenv("http_proxy", proxy.url("").c_str(), TRUE);
    LinuxRunLoop loop;
    LinuxUrlLoader loader(loop);
    // Removed before the request is sent, so the loader must have read it while it was made, and
    // later tests do not see it.
    g_unsetenv("http_proxy");

    UrlRequest request;
    // Names under .invalid are reserved and never resolve, so an answer can have come only through
    // the proxy.
    request.url = "http://quarlo-origin.invalid/page";
    request.method = "GET";
    bool called = false;
    Bytes body;
    loader.sendAsynchronous(request, [&](auto, Bytes answer, auto error) {
        called = true;
        EXPECT_FALSE(error);
        body = std::move(answer);
    });
    ASSERT_TRUE(loop.runUntil([&] { return called; }, 10));
    EXPECT_EQ(body, "from the proxy");
    ASSERT_EQ(proxy.received().size(), 1u);
    EXPECT_EQ(proxy.received().front().header("Host"), "quarlo-origin.invalid");
}

}  // namespace
