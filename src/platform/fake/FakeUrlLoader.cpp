/*
 * Plays the server side of URL requests on a run loop. start() builds one shared exchange per
 * request, and the answered and cancelled flags in it decide whether answer() still accepts an
 * answer. An accepted answer goes through postStep() to deliverNow(), which calls a completion or
 * leads a connection through response, data chunks and finish, each in its own loop step. A
 * time-out enters deliverNow() straight from its timer.
 */
#include "platform/fake/FakeUrlLoader.h"

#include <algorithm>

#include "platform/fake/FakeUrl.h"
#include "platform/fake/FakeUrlConnection.h"

namespace platform::fake {

namespace {

bool holdsLineBreakOrNul(const std::string& text) {
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the
    // string would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

UrlResponse responseFor(const FakeUrlAnswer& answer, const std::string& url) {
    UrlResponse response{answer.statusCode, url, answer.headers, answer.mimeType};
    // An explicit MIME type on the answer wins over its headers.
    if (!response.mimeType.empty())
        return response;
    // Header names are compared in lower case and parameters are cut off: "text/html;
    // charset=utf-8" gives "text/html". Without a semicolon find() returns npos and the whole
    // value is kept. If the header occurs twice, the last one counts.
    for (const auto& [name, value] : answer.headers)
        if (FakeUrl::lowered(name) == "content-type")
            response.mimeType = value.substr(0, value.find(';'));
    return response;
}

std::string cookieHeader(const CookieStorage& storage, const std::string& url) {
    std::string header;
    for (const auto& cookie : storage.cookiesForUrl(url)) {
        // The separator goes only between pairs, as in "a=1; b=2"; with no cookies the result is
        // an empty string.
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

UrlError errorFor(int code) {
    UrlError error;
    error.code = code;
    return error;
}

}  // namespace

FakeUrlLoader::~FakeUrlLoader() {
    // Open requests' time-outs would otherwise fire into a loader that is gone.
    for (const auto& exchange : log_)
        exchange->stopTimeout();
}

// Returns the error code to fail with, or nothing when the request may go out. Headers are checked
// before the address, so a bad header on an unsupported scheme still reports BadUrl.
std::optional<int> FakeUrlLoader::refusal(const UrlRequest& request) const {
    for (const auto& [name, value] : request.headers)
        if (holdsLineBreakOrNul(name) || holdsLineBreakOrNul(value))
            return UrlError::BadUrl;
    auto url = FakeUrl::parse(request.url);
    if (!url)
        return UrlError::BadUrl;
    if (url->scheme != "http" && url->scheme != "https")
        return UrlError::UnsupportedUrl;
    return std::nullopt;
}

std::shared_ptr<FakeUrlExchange> FakeUrlLoader::start(const UrlRequest& request, FakeSentRequest::Form form,
                                                      Completion completion,
                                                      UrlConnectionDelegate* delegate) {
    auto exchange = std::make_shared<FakeUrlExchange>();
    exchange->sent.request = request;
    exchange->sent.form = form;
    exchange->completion = std::move(completion);
    exchange->delegate = delegate;
    exchange->loop = &loop_;
    exchange->loaderAlive = alive_;
    // A refused request is marked answered but never enters the log, so it has no index and no
    // timer. Its failure is still posted, so the caller gets its return value before any callback
    // runs.
    if (auto code = refusal(request)) {
        ++refused_;
        exchange->sent.answered = true;
        postStep([this, exchange, code] { deliverNow(exchange, FakeUrlAnswer::failure(*code)); });
        return exchange;
    }
    exchange->sent.cookieHeader = cookieHeader(cookies_, request.url);
    exchange->logIndex = log_.size();
    log_.push_back(exchange);
    // The timer must be armed before auto-delivery, because answer() stops it; armed afterwards,
    // it would stay pending on a request already answered.
    armTimeout(exchange);
    if (autoDeliver_)
        if (const FakeUrlAnswer* canned = routeFor(request.url))
            answer(exchange, *canned);
    return exchange;
}

void FakeUrlLoader::sendAsynchronous(const UrlRequest& request, Completion completion) {
    start(request, FakeSentRequest::Form::Asynchronous, std::move(completion), nullptr);
}

std::unique_ptr<UrlConnection> FakeUrlLoader::openConnection(const UrlRequest& request,
                                                             UrlConnectionDelegate& delegate) {
    // Even with auto-delivery the callbacks are only posted, so the caller holds the connection
    // before its delegate hears anything.
    auto exchange = start(request, FakeSentRequest::Form::Connection, {}, &delegate);
    return std::make_unique<FakeUrlConnection>(exchange);
}

void FakeUrlLoader::armTimeout(const std::shared_ptr<FakeUrlExchange>& exchange) {
    if (!timeoutsEnabled_)
        return;
    // The timer holds the exchange weakly, so a pending time-out does not keep it alive.
    std::weak_ptr<FakeUrlExchange> weak = exchange;
    exchange->timeoutTimer = loop_.addTimer(exchange->sent.request.timeoutSeconds, [this, weak] {
        auto open = weak.lock();
        if (!open || open->sent.answered || open->sent.cancelled)
            return;
        // The timer has fired, so its id is cleared to keep a later stopTimeout() from cancelling
        // it. Setting answered makes later respond() or fail() calls return false.
        open->timeoutTimer = 0;
        open->sent.answered = true;
        open->sent.timedOut = true;
        deliverNow(open, FakeUrlAnswer::failure(UrlError::TimedOut));
    });
}

void FakeUrlLoader::postStep(std::function<void()> step) {
    // Steps capture the raw loader pointer, so the weak token is tested before the step runs; once
    // the loader is destroyed, the step is dropped.
    std::weak_ptr<int> alive = alive_;
    loop_.post([alive, step = std::move(step)] {
        if (!alive.expired())
            step();
    });
}

std::vector<FakeSentRequest> FakeUrlLoader::requests() const {
    std::vector<FakeSentRequest> sent;
    for (const auto& exchange : log_)
        sent.push_back(exchange->sent);
    return sent;
}

std::optional<std::size_t> FakeUrlLoader::findRequest(const std::string& urlPrefix, bool openOnly) const {
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const auto& sent = log_[i]->sent;
        if (openOnly && (sent.answered || sent.cancelled))
            continue;
        if (sent.request.url.starts_with(urlPrefix))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> FakeUrlLoader::nextOpen() const {
    // Every URL starts with the empty prefix, so this finds the oldest request still open.
    return findRequest("", true);
}

std::size_t FakeUrlLoader::openCount() const {
    return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [](const auto& exchange) {
        return !exchange->sent.answered && !exchange->sent.cancelled;
    }));
}

bool FakeUrlLoader::respond(std::size_t index, int statusCode, Bytes body, std::vector<Cookie> cookies,
                            HeaderList headers) {
    FakeUrlAnswer canned;
    canned.statusCode = statusCode;
    canned.body = std::move(body);
    canned.cookies = std::move(cookies);
    canned.headers = std::move(headers);
    return respond(index, std::move(canned));
}

bool FakeUrlLoader::respond(std::size_t index, FakeUrlAnswer canned) {
    if (index >= log_.size())
        return false;
    return answer(log_[index], std::move(canned));
}

bool FakeUrlLoader::fail(std::size_t index, int errorCode) {
    return respond(index, FakeUrlAnswer::failure(errorCode));
}

bool FakeUrlLoader::respondNext(int statusCode, Bytes body, std::vector<Cookie> cookies, HeaderList headers) {
    auto index = nextOpen();
    // The index is tested first, so with no open request this returns false without dereferencing
    // it.
    return index && respond(*index, statusCode, std::move(body), std::move(cookies), std::move(headers));
}

bool FakeUrlLoader::respondNext(FakeUrlAnswer canned) {
    auto index = nextOpen();
    return index && respond(*index, std::move(canned));
}

bool FakeUrlLoader::failNext(int errorCode) {
    return respondNext(FakeUrlAnswer::failure(errorCode));
}

void FakeUrlLoader::route(std::string urlPrefix, FakeUrlAnswer canned) {
    // Removing the old entry keeps prefixes unique, so two routes matching one URL always differ
    // in length.
    std::erase_if(routes_, [&](const auto& entry) { return entry.first == urlPrefix; });
    routes_.emplace_back(std::move(urlPrefix), std::move(canned));
}

const FakeUrlAnswer* FakeUrlLoader::routeFor(const std::string& url) const {
    const FakeUrlAnswer* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, canned] : routes_) {
        if (!url.starts_with(prefix) || (best && prefix.size() < bestLength))
            continue;
        best = &canned;
        bestLength = prefix.size();
    }
    return best;
}

std::size_t FakeUrlLoader::deliver() {
    std::size_t answered = 0;
    // Indexes, not iterators: nothing runs here, but the log must not be walked while it could grow.
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const auto& sent = log_[i]->sent;
        if (sent.answered || sent.cancelled)
            continue;
        if (const FakeUrlAnswer* canned = routeFor(sent.request.url))
            answered += answer(log_[i], *canned) ? 1 : 0;
    }
    return answered;
}

// Every answer given by the test or a route passes here. The flag is set before the delivery is
// posted, so a second answer in the same loop turn is rejected.
bool FakeUrlLoader::answer(const std::shared_ptr<FakeUrlExchange>& exchange, FakeUrlAnswer canned) {
    if (exchange->sent.answered || exchange->sent.cancelled)
        return false;
    exchange->sent.answered = true;
    exchange->stopTimeout();
    postStep([this, exchange, canned = std::move(canned)] { deliverNow(exchange, canned); });
    return true;
}

void FakeUrlLoader::storeCookies(const FakeUrlAnswer& canned, const std::string& url) {
    auto parsed = FakeUrl::parse(url);
    // Each cookie is a copy, so the defaults filled in below leave the canned answer unchanged. A
    // missing domain becomes the host of the answer's URL, and a missing path becomes "/".
    for (Cookie cookie : canned.cookies) {
        if (cookie.domain.empty() && parsed)
            cookie.domain = parsed->host;
        if (cookie.path.empty())
            cookie.path = "/";
        cookies_.setCookie(cookie);
    }
}

void FakeUrlLoader::deliverNow(const std::shared_ptr<FakeUrlExchange>& exchange,
                               const FakeUrlAnswer& canned) {
    const bool isConnection = exchange->sent.form == FakeSentRequest::Form::Connection;
    // A connection cancelled after its answer was posted ends here, before its cookies are stored.
    if (isConnection && !exchange->delegate)
        return;
    // An answer can carry a URL of its own, which then replaces the requested one in the response
    // and for cookie domains.
    const std::string url = canned.url.empty() ? exchange->sent.request.url : canned.url;
    if (!canned.errorCode)
        storeCookies(canned, url);
    if (!isConnection) {
        // Set before the callback, so cancelling from inside it finds the request finished and
        // does not mark it cancelled.
        exchange->finished = true;
        if (!exchange->completion)
            return;
        if (canned.errorCode)
            exchange->completion(std::nullopt, {}, errorFor(*canned.errorCode));
        else
            exchange->completion(responseFor(canned, url), canned.body, std::nullopt);
        return;
    }
    if (canned.errorCode) {
        exchange->finished = true;
        exchange->delegate->connectionDidFailWithError(errorFor(*canned.errorCode));
        return;
    }
    exchange->delegate->connectionDidReceiveResponse(responseFor(canned, url));
    // The body follows in a later step, which gives the delegate a chance to cancel after the
    // response.
    postStep([this, exchange, body = canned.body] { deliverChunk(exchange, body, 0); });
}

void FakeUrlLoader::deliverChunk(std::shared_ptr<FakeUrlExchange> exchange, Bytes body, std::size_t offset) {
    // Checked for every chunk, since the delegate may have been detached between steps.
    if (!exchange->delegate)
        return;
    // The finish takes a step of its own after the last chunk. Ten bytes with a chunk size of 4
    // arrive as 4, 4 and 2, then offset 10 finishes; an empty body finishes without a data
    // callback.
    if (offset >= body.size()) {
        exchange->finished = true;
        exchange->delegate->connectionDidFinishLoading();
        return;
    }
    const std::size_t size =
        chunkSize_ == 0 ? body.size() - offset : std::min(chunkSize_, body.size() - offset);
    exchange->delegate->connectionDidReceiveData(body.substr(offset, size));
    postStep([this, exchange, body = std::move(body), next = offset + size] {
        deliverChunk(exchange, body, next);
    });
}

}  // namespace platform::fake
