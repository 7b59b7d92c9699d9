/*
 * Runs the URL loader against a local test server and checks what goes out and how each outcome
 * comes back. A request takes one of two ways: sendAsynchronous ends in a single completion call,
 * while openConnection feeds a delegate with a response, chunks of the body and then a finish or a
 * failure. Both report on a later turn of the shared run loop, so every test starts a request
 * first and then runs the loop until a condition holds. Server handlers run on the way and can
 * pause a message to keep a request in flight.
 */
#include <gtest/gtest.h>

#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "support/TestServer.h"

using namespace platform;
using testsupport::TestServer;

namespace {

// The upper bound of a wait on the loop, not a delay: a wait ends as soon as its condition holds.
constexpr double kRealWait = 10;

// The flag called tells a completion that never came from one that came with empty values.
struct Outcome {
    bool called = false;
    std::optional<UrlResponse> response;
    Bytes body;
    std::optional<UrlError> error;
};

// Records every delegate call as a line, so a test can compare whole sequences.
class RecordingDelegate : public UrlConnectionDelegate {
  public:
    void connectionDidReceiveResponse(const UrlResponse& response) override {
        events.push_back("response " + std::to_string(response.statusCode));
        // The hook runs after the event is recorded, so a test can destroy the connection from
        // inside this callback and still find the response line.
        if (onResponse)
            onResponse();
    }
    // Chunks are counted and joined but add no event, since how many of them carry a body is not
    // fixed. The event list can thus be compared exactly.
    void connectionDidReceiveData(const Bytes& chunk) override {
        ++chunks;
        body += chunk;
    }
    void connectionDidFinishLoading() override { events.push_back("finish"); }
    void connectionDidFailWithError(const UrlError& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }

    std::vector<std::string> events;
    std::string body;
    int chunks = 0;
    std::function<void()> onResponse;
};

class LinuxUrlLoaderTest : public ::testing::Test {
  protected:
    // Sends and waits for the completion; checks that it never comes inside the call.
    Outcome send(UrlRequest request) {
        // Shared with the completion, so a call that comes after a failed wait still has somewhere
        // to write when this frame is gone.
        auto outcome = std::make_shared<Outcome>();
        loader.sendAsynchronous(request, [outcome](auto response, Bytes body, auto error) {
            EXPECT_FALSE(outcome->called) << "completion called twice";
            *outcome = {true, std::move(response), std::move(body), std::move(error)};
        });
        EXPECT_FALSE(outcome->called);
        EXPECT_TRUE(loop.runUntil([&] { return outcome->called; }, kRealWait));
        return *outcome;
    }

    static UrlRequest post(std::string url, std::optional<Bytes> body = std::nullopt) {
        UrlRequest request;
        request.url = std::move(url);
        request.method = "POST";
        request.body = std::move(body);
        return request;
    }

    // The loader is built on the loop, so the loop has to be declared first; it is then also
    // destroyed last.
    LinuxRunLoop loop;
    LinuxUrlLoader loader{loop};
    TestServer server;
};

TEST_F(LinuxUrlLoaderTest, PostBodyGoesOutAsGivenLabelledAsFormData) {
    server.on("/echo", [](SoupServerMessage* message, const auto& request) {
        TestServer::respond(message, 200, request.body);
    });
    // The length of 22 is 20 printable characters plus the NUL and the 0xFF; without it the text
    // would end at the NUL. The plus sign and the %20 show that the loader neither encodes nor
    // decodes the body.
    const Bytes body("app_id=17&key=a+b%20\0\xff", 22);
    auto outcome = send(post(server.url("/echo"), body));
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(server.received().size(), 1u);
    const auto& received = server.received().front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, body);
    EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(outcome.body, body);
    EXPECT_EQ(outcome.response->statusCode, 200);
}

TEST_F(LinuxUrlLoaderTest, PostWithoutBodyCarriesNoContentType) {
    server.on("/empty",
              [](SoupServerMessage* message, const auto&) { TestServer::respond(message, 200, ""); });
    UrlRequest request;
    request.url = server.url("/empty");
    request.method = "POST";
    auto outcome = send(request);
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_FALSE(server.received().front().header("Content-Type"));
}

TEST_F(LinuxUrlLoaderTest, UnsafeRequestsAreRefusedLaterAndNothingIsSent) {
    // Each entry breaks a header in one way: CR and LF in a value, a lone LF, a NUL, and a space
    // in a name. The value with the NUL needs its length of 3, or it would shrink to the harmless
    // "a".
    const std::vector<HeaderList> unsafe = {
        {{"User-Agent", "a\r\nX-Injected: 1"}},
        {{"X-Test", "a\nb"}},
        {{"X-Test", std::string("a\0b", 3)}},
        {{"X Bad", "a"}},
    };
    for (const auto& headers : unsafe) {
        auto request = post(server.url("/echo"), "x");
        request.headers = headers;
        auto outcome = send(request);
        ASSERT_TRUE(outcome.error);
        // By now send() has also checked that the refusal came through the completion on a later
        // turn and not from inside the call.
        EXPECT_EQ(outcome.error->code, UrlError::BadUrl);
        EXPECT_EQ(outcome.error->domain, "NSURLErrorDomain");
    }
    // An ftp address is well formed but has a scheme the loader does not take, so its code differs
    // from that of text which is no address at all.
    EXPECT_EQ(send(post("ftp://127.0.0.1/")).error->code, UrlError::UnsupportedUrl);
    EXPECT_EQ(send(post("not a url")).error->code, UrlError::BadUrl);
    // Running the loop dry gives a request that went out after all the time to reach the server;
    // without it the empty list would prove little.
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(LinuxUrlLoaderTest, AnErrorStatusWithABodyIsASuccess) {
    server.on("/broken", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 500, "<html>error</html>");
    });
    // A server that answers 500 has still answered, so the completion gets the response and the
    // body and no error. Judging the status is left to the caller.
    auto outcome = send(post(server.url("/broken")));
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 500);
    EXPECT_EQ(outcome.body, "<html>error</html>");
}

TEST_F(LinuxUrlLoaderTest, TransportFailuresReachOnlyTheFailurePath) {
    testsupport::RefusingPort refusing;
    auto refused = send(post(refusing.url()));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, UrlError::CannotConnectToHost);

    // A paused message sends nothing after its handler returns, so the client waits until its own
    // limit of 0.3 s runs out.
    std::vector<SoupServerMessage*> held;
    server.on("/hang", [&](SoupServerMessage* message, const auto&) {
        soup_server_message_pause(message);
        held.push_back(message);
    });
    auto request = post(server.url("/hang"));
    request.timeoutSeconds = 0.3;
    auto hung = send(request);
    ASSERT_TRUE(hung.error);
    EXPECT_EQ(hung.error->code, UrlError::TimedOut);
    // The request did arrive, so the time-out above was spent waiting for the answer and not for
    // the connection.
    EXPECT_EQ(held.size(), 1u);
}

// The time-out is a timer of the loop: with the fast clock, moving the loop's clock reaches it, and a hung
// request fails at once instead of after a real minute. Until then the request holds the clock.
TEST_F(LinuxUrlLoaderTest, TheTimeOutRunsOnTheLoopsClock) {
    loop.setFastClock(true);
    std::vector<SoupServerMessage*> held;
    server.on("/hang", [&](SoupServerMessage* message, const auto&) {
        soup_server_message_pause(message);
        held.push_back(message);
    });
    std::optional<UrlError> failure;
    bool called = false;
    loader.sendAsynchronous(post(server.url("/hang")), [&](auto, Bytes, auto error) {
        called = true;
        failure = error;
    });
    // The clock is moved only once the server holds the request, so that a slow start cannot be
    // mistaken for the hang.
    ASSERT_TRUE(loop.runUntil([&] { return held.size() == 1; }, kRealWait));
    loop.advance(59);
    // Works off whatever is ready without blocking, so a timer that fired too early would show in
    // called.
    while (loop.iterate(false)) {
    }
    EXPECT_FALSE(called) << "a request holds the fast clock, and 59 s are not yet its 60";
    // 59 s and 1.5 s make 60.5 s on the loop's clock, just past the limit of 60 s.
    loop.advance(1.5);
    ASSERT_TRUE(loop.runUntil([&] { return called; }, kRealWait));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, UrlError::TimedOut);
}

TEST_F(LinuxUrlLoaderTest, OverlappingRequestsKeepTheirOwnBodies) {
    // The server holds both requests and answers them in reverse order, so both are in flight at once.
    std::vector<std::pair<SoupServerMessage*, std::string>> held;
    server.on("/hold", [&](SoupServerMessage* message, const auto& request) {
        soup_server_message_pause(message);
        held.emplace_back(message, request.body);
        // The first request is only parked. The second one's arrival answers both, itself
        // included, and each has to be unpaused, because a paused message is not sent even when
        // its answer is complete.
        if (held.size() < 2)
            return;
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            TestServer::respond(it->first, 200, "answer to " + it->second);
            soup_server_message_unpause(it->first);
        }
    });
    std::map<std::string, Bytes> answers;
    // The completions capture name by value, since the loop variable is gone by the time they run.
    for (std::string name : {"first", "second"})
        loader.sendAsynchronous(post(server.url("/hold"), name),
                                [&answers, name](auto, Bytes body, auto) { answers[name] = body; });
    ASSERT_TRUE(loop.runUntil([&] { return answers.size() == 2; }, kRealWait));
    EXPECT_EQ(answers["first"], "answer to first");
    EXPECT_EQ(answers["second"], "answer to second");
}

TEST_F(LinuxUrlLoaderTest, AConnectionDeliversResponseChunksAndFinish) {
    // The body is large enough to be expected in more than one chunk. Its letters repeat every 26
    // bytes, so index 27 holds 'b', and a gap or an overlap between chunks shows when the whole is
    // compared.
    std::string large(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + i % 26);
    server.on("/large",
              [&](SoupServerMessage* message, const auto&) { TestServer::respond(message, 200, large); });
    RecordingDelegate delegate;
    auto connection = loader.openConnection(post(server.url("/large")), delegate);
    // Nothing may be delivered from inside openConnection, because the caller does not hold the
    // connection yet.
    EXPECT_TRUE(delegate.events.empty());
    ASSERT_TRUE(loop.runUntil([&] { return delegate.events.size() == 2; }, kRealWait));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"response 200", "finish"}));
    EXPECT_GT(delegate.chunks, 1);
    EXPECT_EQ(delegate.body, large);
}

// An answer is refused once it shows that its body is longer than the loader's limit: by the length it
// announces before anything is delivered, or by the chunks of a body without one. Both forms fail with
// DataLengthExceedsMaximum; a body of exactly the limit is taken.
TEST_F(LinuxUrlLoaderTest, AnswersLongerThanTheLimitFail) {
    constexpr std::size_t kLimit = 1000;
    LinuxUrlLoader limited(loop, kLimit);
    server.on("/exact", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, std::string(kLimit, 'x'));
    });
    server.on("/long", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, std::string(kLimit + 1, 'x'));
    });
    server.on("/chunked", [](SoupServerMessage* message, const auto&) {
        // A chunked answer announces no length, so the loader can only count what arrives. Each
        // half has 1000 / 2 + 1 = 501 bytes: the first fits, and both together make 1002, which is
        // past the limit.
        soup_message_headers_set_encoding(soup_server_message_get_response_headers(message),
                                          SOUP_ENCODING_CHUNKED);
        soup_server_message_set_status(message, 200, nullptr);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        const std::string half(kLimit / 2 + 1, 'y');
        soup_message_body_append(body, SOUP_MEMORY_COPY, half.data(), half.size());
        soup_message_body_append(body, SOUP_MEMORY_COPY, half.data(), half.size());
        soup_message_body_complete(body);
    });
    struct Case {
        const char* path;
        std::vector<std::string> events;
    };
    // The number -1103 is DataLengthExceedsMaximum as the delegate records it. The answer from
    // /long is refused by its announced 1001 bytes, so no response line comes before the failure;
    // for /chunked the response is already out when the excess shows.
    const Case cases[] = {
        {"/exact", {"response 200", "finish"}},
        {"/long", {"fail -1103"}},
        {"/chunked", {"response 200", "fail -1103"}},
    };
    for (const auto& c : cases) {
        RecordingDelegate delegate;
        auto connection = limited.openConnection(post(server.url(c.path)), delegate);
        ASSERT_TRUE(loop.runUntil([&] { return delegate.events.size() == c.events.size(); }, kRealWait))
            << c.path;
        // The wait above stops at the expected number of events. Running on until the loop is idle
        // brings out one too many, such as a finish after a failure, before the lists are
        // compared.
        EXPECT_TRUE(loop.runUntilIdle(kRealWait));
        EXPECT_EQ(delegate.events, c.events) << c.path;
        // This holds for the refused chunked body too: the part that would cross the limit is not
        // handed on in full.
        EXPECT_LE(delegate.body.size(), kLimit) << c.path;

        // The same answer is fetched again through the completion form, which has to come to the
        // same verdict as the delegate.
        bool called = false;
        std::optional<UrlResponse> response;
        std::optional<UrlError> error;
        limited.sendAsynchronous(post(server.url(c.path)), [&](auto answered, Bytes, auto failure) {
            called = true;
            response = answered;
            error = failure;
        });
        ASSERT_TRUE(loop.runUntil([&] { return called; }, kRealWait)) << c.path;
        EXPECT_EQ(error.has_value(), c.events.back() != "finish") << c.path;
        // Without an error the fallback supplies the expected code, so this line says nothing
        // about /exact and checks the real code of the other two.
        EXPECT_EQ(error.value_or(UrlError{"", UrlError::DataLengthExceedsMaximum, ""}).code,
                  UrlError::DataLengthExceedsMaximum)
            << c.path;
    }
}

TEST_F(LinuxUrlLoaderTest, AResponseTellsTheLengthItAnnounced) {
    server.on("/length",
              [](SoupServerMessage* message, const auto&) { TestServer::respond(message, 200, "12345"); });
    server.on("/none", [](SoupServerMessage* message, const auto&) {
        soup_message_headers_set_encoding(soup_server_message_get_response_headers(message),
                                          SOUP_ENCODING_CHUNKED);
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_body_complete(soup_server_message_get_response_body(message));
    });
    // Five bytes are announced for "12345". The chunked answer is empty too, but its length was
    // never announced, and that is told by -1 and not by 0.
    EXPECT_EQ(send(post(server.url("/length"))).response->expectedContentLength, 5);
    EXPECT_EQ(send(post(server.url("/none"))).response->expectedContentLength, -1);
}

TEST_F(LinuxUrlLoaderTest, ADestroyedConnectionCallsNothing) {
    server.on("/large", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, std::string(2 * 1024 * 1024, 'x'));
    });
    // This connection is dropped before the loop has turned once, so not even a response may reach
    // its delegate.
    RecordingDelegate untouched;
    auto dropped = loader.openConnection(post(server.url("/large")), untouched);
    dropped.reset();

    RecordingDelegate inside;
    auto connection = loader.openConnection(post(server.url("/large")), inside);
    // The hook destroys the connection while the connection is calling its delegate. After the
    // callback returns, no chunk and no finish may follow, although the server has 2 MiB to send.
    inside.onResponse = [&] { connection.reset(); };
    ASSERT_TRUE(loop.runUntil([&] { return !connection; }, kRealWait));
    // Both delegates are still alive here, so a late call from either request would be recorded
    // and not lost.
    EXPECT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_TRUE(untouched.events.empty());
    EXPECT_EQ(untouched.chunks, 0);
    EXPECT_EQ(inside.events, std::vector<std::string>{"response 200"});
    EXPECT_EQ(inside.chunks, 0);
}

}  // namespace
