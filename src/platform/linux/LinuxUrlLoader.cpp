/*
 * Starts requests on one shared session and remembers them weakly, so that destruction can silence
 * those still running. A one-shot request gathers its answer in shared state and reports it
 * through a single completion; a connection passes events to its delegate instead. Both kinds are
 * tracked the same way, and neither is kept alive by the loader's list.
 */
#include "platform/linux/LinuxUrlLoader.h"

#include <algorithm>

#include "platform/linux/LinuxUrlConnection.h"
#include "platform/linux/ProxyFromEnvironment.h"
#include "platform/linux/SoupTransfer.h"

namespace platform {

namespace {

// What one one-shot request gathers until its single completion call.
struct OneShot {
    UrlLoader::Completion completion;
    std::optional<UrlResponse> response;
    Bytes body;
};

// The handlers share ownership of the state, so it lives as long as any of them does.
SoupTransfer::Handlers oneShotHandlers(UrlLoader::Completion completion) {
    auto state = std::make_shared<OneShot>();
    state->completion = std::move(completion);
    SoupTransfer::Handlers handlers;
    handlers.response = [state](const UrlResponse& response) {
        state->response = response;
        startBuffer(state->body, response);
    };
    handlers.data = [state](const Bytes& chunk) { state->body += chunk; };
    handlers.finish = [state] {
        // Emptying the stored completion before calling it makes a later finish or fail do
        // nothing, even one arriving from inside the call.
        if (auto completion = std::exchange(state->completion, nullptr))
            completion(std::move(state->response), std::move(state->body), std::nullopt);
    };
    handlers.fail = [state](const UrlError& error) {
        // A failure drops the partial body but passes on the response if one had arrived.
        if (auto completion = std::exchange(state->completion, nullptr))
            completion(std::move(state->response), Bytes(), error);
    };
    return handlers;
}

}  // namespace

LinuxUrlLoader::LinuxUrlLoader(LinuxRunLoop& loop, std::size_t maxAnswerBytes)
    : loop_(loop), maxAnswerBytes_(maxAnswerBytes), session_(soup_session_new()) {
    // Each request keeps its own idle time-out; the session's own would cut longer ones short.
    soup_session_set_timeout(session_, 0);
    // The proxy is decided here, once, rather than by the system's resolver for every connection.
    GProxyResolver* proxies = ProxyFromEnvironment::resolver();
    soup_session_set_proxy_resolver(session_, proxies);
    if (proxies)
        g_object_unref(proxies);
}

LinuxUrlLoader::~LinuxUrlLoader() {
    // Detaching comes before the abort, so that the requests it cancels no longer reach their
    // callers.
    for (auto& weak : transfers_)
        if (auto transfer = weak.lock())
            transfer->detach();
    soup_session_abort(session_);
    g_object_unref(session_);
}

void LinuxUrlLoader::track(std::weak_ptr<SoupTransfer> transfer) {
    // Ended transfers are swept out at each new request: with three ended and one active, the list
    // holds two afterwards.
    std::erase_if(transfers_, [](const std::weak_ptr<SoupTransfer>& weak) {
        auto live = weak.lock();
        return !live || !live->active();
    });
    transfers_.push_back(std::move(transfer));
}

void LinuxUrlLoader::sendAsynchronous(const UrlRequest& request, Completion completion) {
    track(SoupTransfer::start(session_, loop_, request, oneShotHandlers(std::move(completion)),
                              maxAnswerBytes_));
}

std::unique_ptr<UrlConnection> LinuxUrlLoader::openConnection(const UrlRequest& request,
                                                              UrlConnectionDelegate& delegate) {
    auto connection =
        std::make_unique<LinuxUrlConnection>(session_, loop_, request, delegate, maxAnswerBytes_);
    track(connection->transfer());
    return connection;
}

}  // namespace platform
