/*
 * Checks how FakeUrlLoader logs requests, answers them on the test's orders and hands the results
 * back through the run loop. A test sends with sendAsynchronous(), whose completion fills an
 * Outcome, or with openConnection(), whose delegate lists its events as text. It then answers by
 * index, in order or through a route, and turns the loop, because queuing an answer does not by
 * itself call anything back. The fixture shares one loop, cookie store and loader, so time-outs
 * and deliveries follow the same fake clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/FakeCookieStorage.h"
#include "platform/fake/FakeRunLoop.h"
#include "platform/fake/FakeUrlLoader.h"

using namespace platform;
using namespace platform::fake;

namespace {

// The call count separates a completion that has not run from one that ran with empty values, and
// would show one that ran twice.
struct Outcome {
    std::optional<UrlResponse> response;
    Bytes body;
    std::optional<UrlError> error;
    int calls = 0;
};

// Records a connection's callbacks as text: "response 200", "data abc", "finish", "fail -1001".
struct RecordingDelegate : UrlConnectionDelegate {
    std::vector<std::string> events;
    // Optional hook that runs inside the response callback, so that a test can drop the connection
    // in the middle of a delivery.
    std::function<void()> onResponse;
    void connectionDidReceiveResponse(const UrlResponse& response) override {
        // Logged before the hook runs, so the event is kept even when the hook destroys the
        // connection.
        events.push_back("response " + std::to_string(response.statusCode));
        if (onResponse)
            onResponse();
    }
    void connectionDidReceiveData(const Bytes& chunk) override { events.push_back("data " + chunk); }
    void connectionDidFinishLoading() override { events.push_back("finish"); }
    void connectionDidFailWithError(const UrlError& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
};

class FakeUrlLoaderTest : public ::testing::Test {
  protected:
    // The completion holds a reference to the outcome, which must therefore outlive every loop
    // turn that may still call it.
    UrlLoader::Completion recordInto(Outcome& outcome) {
        return [&outcome](std::optional<UrlResponse> response, Bytes body, std::optional<UrlError> error) {
            outcome.response = std::move(response);
            outcome.body = std::move(body);
            outcome.error = std::move(error);
            ++outcome.calls;
        };
    }
    UrlRequest post(std::string url, std::string body = {}) {
        UrlRequest request;
        request.url = std::move(url);
        request.method = "POST";
        request.headers = {{"User-Agent", "agent"}};
        // An empty body leaves request.body unset instead of setting it to an empty string.
        if (!body.empty())
            request.body = std::move(body);
        return request;
    }

    FakeRunLoop loop;
    // Declaration order matters: the cookie clock reads loop, and loader is built from both, so
    // loop must be created first and destroyed last.
    FakeCookieStorage cookies{[this] { return loop.now(); }};
    FakeUrlLoader loader{loop, cookies};
};

}  // namespace

TEST_F(FakeUrlLoaderTest, LogsEachRequestAsSentWithTheCookiesThatWentOut) {
    // The cookie belongs to game.test, so the first request carries sid=s1 and the one to
    // other.test goes out with an empty cookie header.
    cookies.setCookie({"sid", "s1", "game.test", "/", {}, false, false});
    Outcome outcome;
    loader.sendAsynchronous(post("http://game.test/api", "a=1&b=2"), recordInto(outcome));
    UrlRequest get;
    get.url = "http://other.test/";
    RecordingDelegate delegate;
    // Held in a local because destroying a connection cancels its request.
    auto connection = loader.openConnection(get, delegate);

    ASSERT_EQ(loader.requestCount(), 2u);
    const auto& first = loader.request(0);
    EXPECT_EQ(first.request.url, "http://game.test/api");
    EXPECT_EQ(first.request.method, "POST");
    EXPECT_EQ(first.bodyText(), "a=1&b=2");
    // The lookup ignores case: the header was set as User-Agent.
    EXPECT_EQ(first.header("user-agent"), "agent");
    EXPECT_FALSE(first.header("Content-Type"));
    EXPECT_EQ(first.cookieHeader, "sid=s1");
    EXPECT_EQ(first.form, FakeSentRequest::Form::Asynchronous);
    EXPECT_EQ(loader.lastRequest().form, FakeSentRequest::Form::Connection);
    EXPECT_EQ(loader.lastRequest().cookieHeader, "");
    EXPECT_EQ(loader.findRequest("http://other.test"), 1u);
    EXPECT_EQ(loader.openCount(), 2u);
}

TEST_F(FakeUrlLoaderTest, AnAnswerArrivesOnlyWhenTheTestGivesItAndTheLoopTurns) {
    Outcome outcome;
    loader.sendAsynchronous(post("http://game.test/api"), recordInto(outcome));
    loop.advance(30);
    EXPECT_EQ(outcome.calls, 0);

    ASSERT_TRUE(loader.respond(0, 500, "error page", {}, {{"Content-Type", "text/html; charset=utf-8"}}));
    EXPECT_EQ(outcome.calls, 0);
    // The first answer closes the request as soon as it is queued, so a second one is refused even
    // though the completion has not run yet.
    EXPECT_FALSE(loader.respond(0, 200, "twice"));
    loop.runUntilIdle();
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.response);
    // An HTTP error status is still a response: the completion gets the 500 and its body, and no
    // UrlError.
    EXPECT_EQ(outcome.response->statusCode, 500);
    EXPECT_EQ(outcome.response->url, "http://game.test/api");
    // The MIME type is the Content-Type value without its charset parameter.
    EXPECT_EQ(outcome.response->mimeType, "text/html");
    EXPECT_EQ(outcome.body, "error page");
    EXPECT_FALSE(outcome.error);
}

TEST_F(FakeUrlLoaderTest, FailuresAndTimeOutsReachTheCompletionWithTheirCodes) {
    Outcome failed, timedOut;
    loader.sendAsynchronous(post("http://game.test/a"), recordInto(failed));
    auto slow = post("http://game.test/b");
    slow.timeoutSeconds = 5;
    loader.sendAsynchronous(slow, recordInto(timedOut));
    // Takes the oldest open request, which is /a, and leaves /b to run into its time-out.
    ASSERT_TRUE(loader.failNext(UrlError::NotConnectedToInternet));
    loop.advance(4.9);
    EXPECT_EQ(timedOut.calls, 0);
    // 4.9 + 0.1 reaches the 5 second limit of /b. The failure of /a was already delivered during
    // the first advance.
    loop.advance(0.1);
    ASSERT_TRUE(failed.error && timedOut.error);
    EXPECT_EQ(failed.error->code, UrlError::NotConnectedToInternet);
    EXPECT_EQ(failed.error->domain, "NSURLErrorDomain");
    EXPECT_FALSE(failed.response);
    EXPECT_EQ(timedOut.error->code, UrlError::TimedOut);
    EXPECT_TRUE(loader.request(1).timedOut);
    // A request that timed out is closed, so a late answer finds nothing to complete.
    EXPECT_FALSE(loader.respond(1, 200));
}

TEST_F(FakeUrlLoaderTest, AnswerCookiesAreStoredBeforeTheCallbackRuns) {
    std::vector<Cookie> seenInCallback;
    // The store is read inside the completion, so the cookies show up here only if they were saved
    // before the call.
    loader.sendAsynchronous(post("http://game.test/start"),
                            [&](auto, auto, auto) { seenInCallback = cookies.cookies(); });
    Cookie hostless{"vsid", "v1", "", "/", {}, false, false};
    Cookie domain{"PHPSESSID", "p", ".game.test", "/", {}, false, false};
    loader.respondNext(200, "{}", {hostless, domain});
    loop.runUntilIdle();
    ASSERT_EQ(seenInCallback.size(), 2u);
    EXPECT_EQ(seenInCallback[0].name, "vsid");
    EXPECT_EQ(seenInCallback[0].domain, "game.test");  // a cookie without a domain takes the host
    EXPECT_EQ(seenInCallback[1].domain, ".game.test");
}

TEST_F(FakeUrlLoaderTest, HeaderValuesWithLineBreaksOrNulAreRefusedAndNothingIsSent) {
    // The explicit length 3 keeps the bytes after the NUL, since a plain literal would end at "a".
    // The last case has its line break in the header name instead of the value.
    const std::vector<std::pair<std::string, std::string>> badHeaders = {
        {"User-Agent", "a\r\nX-Injected: 1"},
        {"User-Agent", "a\nb"},
        {"User-Agent", "a\rb"},
        {"User-Agent", std::string("a\0b", 3)},
        {"X\r\nBad", "ok"}};
    for (const auto& header : badHeaders) {
        Outcome outcome;
        UrlRequest request = post("http://game.test/api");
        request.headers = {header};
        loader.sendAsynchronous(request, recordInto(outcome));
        // Even a refusal is not reported from inside the send call; it waits for the loop like any
        // other result.
        EXPECT_EQ(outcome.calls, 0);
        // The loop must turn before the iteration ends, because the completion refers to this
        // iteration's outcome.
        loop.runUntilIdle();
        ASSERT_TRUE(outcome.error) << header.second;
        EXPECT_EQ(outcome.error->code, UrlError::BadUrl);
    }
    EXPECT_EQ(loader.requestCount(), 0u);
    // Refused requests are counted apart and stay out of the request log, so the indexes used by
    // request() cover sent ones only.
    EXPECT_EQ(loader.refusedCount(), badHeaders.size());
}

TEST_F(FakeUrlLoaderTest, AddressesThatAreNotHttpUrlsAreRefused) {
    // A missing scheme or host gives BadUrl, while a complete address with a scheme other than
    // HTTP gives UnsupportedUrl.
    const std::vector<std::pair<std::string, int>> cases = {{"", UrlError::BadUrl},
                                                            {"(null)ios_app/x", UrlError::BadUrl},
                                                            {"http://", UrlError::BadUrl},
                                                            {"ftp://game.test/x", UrlError::UnsupportedUrl}};
    for (const auto& [url, code] : cases) {
        RecordingDelegate delegate;
        UrlRequest request;
        request.url = url;
        auto connection = loader.openConnection(request, delegate);
        loop.runUntilIdle();
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"fail " + std::to_string(code)})) << url;
    }
    EXPECT_EQ(loader.requestCount(), 0u);
}

TEST_F(FakeUrlLoaderTest, AConnectionGetsTheResponseThenTheBodyInChunksThenFinish) {
    // Ten bytes in chunks of 4 arrive as 4, 4 and 2, and the finish event follows separately.
    loader.setChunkSize(4);
    RecordingDelegate delegate;
    auto connection = loader.openConnection(post("http://game.test/api"), delegate);
    loader.respondNext(200, "0123456789");
    loop.runUntilIdle();
    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{"response 200", "data 0123", "data 4567", "data 89", "finish"}));
    EXPECT_FALSE(loader.request(0).cancelled);
}

TEST_F(FakeUrlLoaderTest, ACancelledOrDestroyedConnectionNeverCallsBack) {
    // With one byte per chunk, "abc" would give three data events, so a delivery that went on
    // after the cancellation would be visible.
    loader.setChunkSize(1);
    RecordingDelegate cancelledInResponse, destroyed, failed;
    std::unique_ptr<UrlConnection> first =
        loader.openConnection(post("http://game.test/1"), cancelledInResponse);
    // Destroys the connection while its own callback is running; the data and finish events must
    // not follow.
    cancelledInResponse.onResponse = [&] { first.reset(); };
    auto second = loader.openConnection(post("http://game.test/2"), destroyed);
    auto third = loader.openConnection(post("http://game.test/3"), failed);
    loader.respond(0, 200, "abc");
    loader.respond(1, 200, "abc");
    loader.fail(2, UrlError::CannotConnectToHost);
    // The answer is already queued at this point, so destroying the connection has to stop a
    // delivery that is on its way.
    second.reset();
    loop.runUntilIdle();
    EXPECT_EQ(cancelledInResponse.events, (std::vector<std::string>{"response 200"}));
    EXPECT_TRUE(destroyed.events.empty());
    EXPECT_EQ(failed.events, (std::vector<std::string>{"fail -1004"}));
    EXPECT_TRUE(loader.request(0).cancelled && loader.request(1).cancelled);
    // A failure ends the request without marking it as cancelled.
    EXPECT_FALSE(loader.request(2).cancelled);
    loop.advance(120);  // no time-out fires for a cancelled connection either
    EXPECT_TRUE(destroyed.events.empty());
}

TEST_F(FakeUrlLoaderTest, RoutesAnswerOnDeliverWithTheLongestMatchingPrefix) {
    FakeUrlAnswer general;
    general.body = "general";
    FakeUrlAnswer special;
    special.body = "special";
    loader.route("http://game.test/", general);
    // Routes compare plain text, not whole path segments: this one also matches maintenance_check.
    // The general route matches that address too, but the longer prefix wins.
    loader.route("http://game.test/ios_app/maintenance", special);
    Outcome a, b, unrouted;
    loader.sendAsynchronous(post("http://game.test/ios_app/maintenance_check"), recordInto(a));
    loader.sendAsynchronous(post("http://game.test/other"), recordInto(b));
    loader.sendAsynchronous(post("http://elsewhere.test/"), recordInto(unrouted));
    loop.runUntilIdle();
    EXPECT_EQ(a.calls + b.calls, 0);
    // Turning the loop alone left the routed requests open. deliver() answers the two that match a
    // route and returns their number.
    EXPECT_EQ(loader.deliver(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(a.body, "special");
    EXPECT_EQ(b.body, "general");
    EXPECT_EQ(unrouted.calls, 0);
    EXPECT_EQ(loader.openCount(), 1u);
}

TEST_F(FakeUrlLoaderTest, AutoDeliveryAnswersRoutedRequestsAsTheyGoOut) {
    FakeUrlAnswer answer;
    answer.body = "ok";
    loader.route("http://game.test/", answer);
    loader.setAutoDeliver(true);
    Outcome outcome;
    loader.sendAsynchronous(post("http://game.test/x"), recordInto(outcome));
    // Automatic delivery saves the deliver() call but not the loop turn: the answer is queued
    // while the request is sent.
    EXPECT_EQ(outcome.calls, 0);
    loop.runUntilIdle();
    EXPECT_EQ(outcome.body, "ok");
}

TEST_F(FakeUrlLoaderTest, NoCallbackRunsOnceTheLoaderIsGone) {
    Outcome outcome;
    {
        // A separate loader in an inner block, so that it is destroyed with an answer still queued
        // while loop and cookies live on.
        FakeUrlLoader shortLived(loop, cookies);
        shortLived.sendAsynchronous(post("http://game.test/x"), recordInto(outcome));
        shortLived.respondNext(200, "late");
    }
    loop.runAll();
    EXPECT_EQ(outcome.calls, 0);
}
