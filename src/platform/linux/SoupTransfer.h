#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/UrlLoader.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

// One request in flight with its own context: message, cancellable, time-out and handlers. Both forms of
// the loader run on it; nothing is shared between two transfers. Every handler runs on its own turn of
// the loop, and none runs after detach().
class SoupTransfer : public std::enable_shared_from_this<SoupTransfer> {
  public:
    struct Handlers {
        std::function<void(const UrlResponse&)> response;
        std::function<void(const Bytes&)> data;
        std::function<void()> finish;
        std::function<void(const UrlError&)> fail;
    };

    // Refused requests (a bad URL, method or header) fail on a later turn and send nothing. An answer with
    // a body longer than maxBodyBytes fails once its announced length or its chunks show it.
    static std::shared_ptr<SoupTransfer> start(SoupSession* session, LinuxRunLoop& loop,
                                               const UrlRequest& request, Handlers handlers,
                                               std::size_t maxBodyBytes);
    ~SoupTransfer();
    SoupTransfer(const SoupTransfer&) = delete;
    SoupTransfer& operator=(const SoupTransfer&) = delete;

    // Cancels silently: the request stops and no handler runs any more.
    void detach();
    bool active() const { return !done_; }

    // The reason a request cannot be sent, checked before anything goes out.
    static std::optional<UrlError> refusal(const UrlRequest& request);
    // The Cookie header of a request that names cookies of its own: those first, then the jar's of other
    // names.
    static std::string mergedCookieHeader(const char* jarHeader, const std::string& own);

  private:
    SoupTransfer(SoupSession* session, LinuxRunLoop& loop, Handlers handlers, std::size_t maxBodyBytes);

    void send(const UrlRequest& request);
    void refuse(const UrlError& error);
    void readNext();
    void closeStream();
    void armTimeout();
    void disarmTimeout();
    void deliverResponse();
    void deliverChunk(GBytes* bytes);
    void deliverFailure(const GError* error);
    // Stops the transfer and fails it with the error.
    void failWith(const UrlError& error);
    void end();

    static void onStarting(SoupMessage* message, gpointer self);
    static void onSent(GObject* source, GAsyncResult* result, gpointer self);
    static void onRead(GObject* source, GAsyncResult* result, gpointer self);
    void timedOut();
    static UrlResponse responseOf(SoupMessage* message);

    SoupSession* session_;
    LinuxRunLoop& loop_;
    Handlers handlers_;
    std::size_t maxBodyBytes_;
    std::size_t received_ = 0;
    IoToken io_;
    SoupMessage* message_ = nullptr;
    GCancellable* cancellable_;
    GInputStream* stream_ = nullptr;
    // A timer of the loop, so that the fast clock and the driver's "advance" reach it like every other.
    std::optional<TimerId> timeout_;
    double timeoutSeconds_ = 60;
    bool timedOut_ = false;
    // The request's own Cookie header, and the origin it belongs to.
    std::string ownCookies_;
    std::string ownOrigin_;
    bool done_ = false;
};

}  // namespace platform
