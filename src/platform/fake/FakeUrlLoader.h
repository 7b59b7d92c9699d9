#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/UrlLoader.h"
#include "platform/fake/FakeCookieStorage.h"
#include "platform/fake/FakeRunLoop.h"
#include "platform/fake/FakeUrlAnswer.h"
#include "platform/fake/FakeUrlExchange.h"

namespace platform::fake {

// A loader whose server is the test. Every request that goes out is logged (index 0 first) and stays
// open until the test answers it: respond() or fail() by index, respondNext() for the oldest open one,
// or canned routes answered by deliver(). An answer is only posted to the loop; its callbacks run when
// the test turns the loop. The stored cookies for the URL go out with a request (see cookieHeader), and
// an answer's cookies are stored before its first callback. A header holding CR, LF or NUL, or an
// address that is not an absolute http(s) URL, fails the request and nothing is logged. An open request
// times out after its timeoutSeconds on the loop's clock, as a real one would.
class FakeUrlLoader : public UrlLoader {
  public:
    // The loop must outlive the loader; the cookie storage is where answers' cookies go.
    FakeUrlLoader(FakeRunLoop& loop, CookieStorage& cookies) : loop_(loop), cookies_(cookies) {}
    ~FakeUrlLoader() override;
    FakeUrlLoader(const FakeUrlLoader&) = delete;
    FakeUrlLoader& operator=(const FakeUrlLoader&) = delete;

    void sendAsynchronous(const UrlRequest& request, Completion completion) override;
    std::unique_ptr<UrlConnection> openConnection(const UrlRequest& request,
                                                  UrlConnectionDelegate& delegate) override;

    // The log of requests that went out, oldest first.
    std::size_t requestCount() const { return log_.size(); }
    const FakeSentRequest& request(std::size_t index) const { return log_.at(index)->sent; }
    const FakeSentRequest& lastRequest() const { return log_.back()->sent; }
    std::vector<FakeSentRequest> requests() const;
    // The first logged request whose URL starts with the prefix (only open ones when asked).
    std::optional<std::size_t> findRequest(const std::string& urlPrefix, bool openOnly = false) const;
    // Requests neither answered nor cancelled.
    std::size_t openCount() const;
    // Requests refused before they went out (bad header value or address).
    std::size_t refusedCount() const { return refused_; }

    // Each answers the request once; false when it is unknown, answered, timed out or cancelled.
    bool respond(std::size_t index, int statusCode, Bytes body = {}, std::vector<Cookie> cookies = {},
                 HeaderList headers = {});
    bool respond(std::size_t index, FakeUrlAnswer answer);
    bool fail(std::size_t index, int errorCode);
    bool respondNext(int statusCode, Bytes body = {}, std::vector<Cookie> cookies = {},
                     HeaderList headers = {});
    bool respondNext(FakeUrlAnswer answer);
    bool failNext(int errorCode);

    // A canned answer for every request whose URL starts with the prefix; the longest matching prefix
    // wins, and a later route with the same prefix replaces the earlier.
    void route(std::string urlPrefix, FakeUrlAnswer answer);
    void clearRoutes() { routes_.clear(); }
    // Answers every open request that a route matches; returns how many.
    std::size_t deliver();
    // With auto-delivery a request that a route matches is answered as it goes out (still on a later
    // turn of the loop), so flows that chain requests across timers need no deliver() in between.
    void setAutoDeliver(bool on) { autoDeliver_ = on; }

    // The size of the data chunks of a connection; 0 delivers the body in one chunk.
    void setChunkSize(std::size_t bytes) { chunkSize_ = bytes; }
    // Off: open requests never time out.
    void setTimeoutsEnabled(bool on) { timeoutsEnabled_ = on; }

  private:
    std::shared_ptr<FakeUrlExchange> start(const UrlRequest& request, FakeSentRequest::Form form,
                                           Completion completion, UrlConnectionDelegate* delegate);
    std::optional<int> refusal(const UrlRequest& request) const;
    void armTimeout(const std::shared_ptr<FakeUrlExchange>& exchange);
    bool answer(const std::shared_ptr<FakeUrlExchange>& exchange, FakeUrlAnswer answer);
    const FakeUrlAnswer* routeFor(const std::string& url) const;
    std::optional<std::size_t> nextOpen() const;

    void deliverNow(const std::shared_ptr<FakeUrlExchange>& exchange, const FakeUrlAnswer& answer);
    void storeCookies(const FakeUrlAnswer& answer, const std::string& url);
    void deliverChunk(std::shared_ptr<FakeUrlExchange> exchange, Bytes body, std::size_t offset);
    void postStep(std::function<void()> step);

    FakeRunLoop& loop_;
    CookieStorage& cookies_;
    std::vector<std::shared_ptr<FakeUrlExchange>> log_;
    std::vector<std::pair<std::string, FakeUrlAnswer>> routes_;
    std::size_t refused_ = 0;
    std::size_t chunkSize_ = 0;
    bool autoDeliver_ = false;
    bool timeoutsEnabled_ = true;
    // Posted deliveries hold a weak link to it, so a loader that is gone is never called back.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform::fake
