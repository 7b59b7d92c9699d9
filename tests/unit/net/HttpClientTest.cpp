/*
 * Drives the HTTP client against a fake loader that holds requests until a test answers or fails
 * them. HttpRequestSetting supplies the dictionaries, the client turns them into requests, and the
 * callbacks collect the outcome in bodies and errors. Callbacks run only when the loop does, so
 * the tests look at the lists both before and after runUntilIdle.
 */
#include <gtest/gtest.h>

#include "net/HttpClient.h"
#include "net/HttpRequestSetting.h"
#include "net/WebAccessUtil.h"
#include "support/FakePlatformTest.h"

using platform::UrlError;
using platform::fake::FakePlatformTest;

namespace {

class HttpClientTest : public FakePlatformTest {
  protected:
    StringDictionary request(int kind) {
        return HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl("17", "http://pf.example/", "http://site")
            .setRequest(kind);
    }
    void send(const StringDictionary& settings) {
        // The callbacks write into the fixture, so they must not run after the test has ended.
        HttpClient::sharedHttpClient().requestSuccessFailedAppId(
            settings, [this](platform::Bytes body) { bodies.push_back(std::move(body)); },
            [this](const UrlError& error) { errors.push_back(error.code); }, "17");
    }

    std::vector<platform::Bytes> bodies;
    std::vector<int> errors;
};

}  // namespace

TEST_F(HttpClientTest, SendsAPostWithTheUserAgentAndNothingElse) {
    // Kind 16 has no REQUEST_DATA and so goes out without a body; kind 7 has one, which is sent
    // unchanged.
    send(request(16));
    send(request(7));
    ASSERT_EQ(loader().requestCount(), 2u);
    const auto& maintenance = loader().request(0).request;
    EXPECT_EQ(maintenance.url, "http://pf.example/ios_app/maintenance_check");
    EXPECT_EQ(maintenance.method, "POST");
    EXPECT_FALSE(maintenance.body);
    // The whole list is compared, so an added header such as a content type would fail here.
    EXPECT_EQ(maintenance.headers,
              (platform::HeaderList{{"User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                                       WebAccessUtil::getCustomUserAgentString("17")}}));
    EXPECT_EQ(loader().request(1).request.body, request(7).at("REQUEST_DATA"));
}

TEST_F(HttpClientTest, AnErrorStatusStillDeliversTheBodyAndNothingRunsInsideTheCall) {
    send(request(16));
    // A status of 500 is still an answer, so the body goes to the success callback and judging it
    // is left to the caller.
    ASSERT_TRUE(loader().respondNext(500, "{\"status\":\"1\"}"));
    EXPECT_TRUE(bodies.empty());
    fakes.runUntilIdle();
    EXPECT_EQ(bodies, std::vector<platform::Bytes>{"{\"status\":\"1\"}"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(HttpClientTest, ATransportFailureReachesOnlyTheFailureCallback) {
    send(request(8));
    ASSERT_TRUE(loader().failNext(UrlError::CannotFindHost));
    fakes.runUntilIdle();
    EXPECT_EQ(errors, std::vector<int>{UrlError::CannotFindHost});
    EXPECT_TRUE(bodies.empty());
}

// A stored sns id holding CR, LF or NUL can neither split the header nor stop the request: the user
// agent carries the id without them.
TEST_F(HttpClientTest, AStoredSnsIdWithALineBreakGoesOutWithoutIt) {
    // The last id is given a length, because a plain literal would end at the NUL and hide it.
    const std::string snsIds[] = {"1\r\nX-Injected: yes", "1\n", std::string("1\0", 2)};
    // Just the three control characters are dropped; the text after a line break stays as part of
    // the same value.
    const std::string expected[] = {"1X-Injected: yes", "1", "1"};
    for (std::size_t i = 0; i < std::size(snsIds); ++i) {
        defaults().setString("udSnsId", snsIds[i]);
        send(request(16));
        ASSERT_EQ(loader().requestCount(), i + 1);
        const auto& headers = loader().request(i).request.headers;
        ASSERT_EQ(headers.size(), 1u);
        // The search includes the closing "/;", so a character left over behind the id would be
        // noticed.
        EXPECT_NE(headers[0].second.find("OpensocialOwnerId/" + expected[i] + "/;"), std::string::npos)
            << headers[0].second;
        EXPECT_TRUE(WebAccessUtil::fitsUserAgent(headers[0].second));
    }
    fakes.runUntilIdle();
    EXPECT_TRUE(errors.empty());
}

TEST_F(HttpClientTest, ADictionaryWithoutAUrlFailsOnALaterTurn) {
    // Kind 0 gives an empty dictionary. The error comes through the loop, so a caller never sees
    // its failure callback run inside its own call.
    send(request(0));
    EXPECT_TRUE(errors.empty());
    fakes.runUntilIdle();
    EXPECT_EQ(errors, std::vector<int>{UrlError::BadUrl});
    EXPECT_EQ(loader().requestCount(), 0u);
}

TEST_F(HttpClientTest, RequestsInFlightKeepTheirOwnCallbacks) {
    EXPECT_EQ(&HttpClient::sharedHttpClient(), &HttpClient::sharedHttpClient());
    std::vector<std::string> order;
    auto& client = HttpClient::sharedHttpClient();
    for (const char* name : {"a", "b"})
        client.requestSuccessFailedAppId(
            request(16), [&order, name](platform::Bytes body) { order.push_back(name + body); },
            [&order, name](const UrlError&) { order.push_back(std::string(name) + " failed"); }, "17");
    // Answers the second request first. If the client kept one pair of callbacks, b's would have
    // replaced a's and the names would not match.
    loader().respond(1, 200, "-second");
    loader().fail(0, UrlError::TimedOut);
    fakes.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"b-second", "a failed"}));
}
