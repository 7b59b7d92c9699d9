/*
 * Carries one HTTP request through libsoup's asynchronous calls and reports it to the handlers.
 * start() either posts a refusal or sends the message; onSent() then hands over the response, and
 * readNext() and onRead() alternate until an empty read, a failure or a cancel. Each pending call
 * owns a shared_ptr to the transfer, which keeps it alive until the callback has run. The done_
 * flag is set before a final handler is called, and the send and read callbacks deliver nothing
 * once it is set.
 */
#include "platform/linux/SoupTransfer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/SoupErrorMap.h"

namespace platform {

namespace {

constexpr gsize kChunkSize = 64 * 1024;
constexpr double kDefaultTimeoutSeconds = 60;

using Holder = std::shared_ptr<SoupTransfer>;

constexpr auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

UrlError tooLong() {
    return SoupErrorMap::make(UrlError::DataLengthExceedsMaximum, "The answer is longer than the app takes.");
}

// Tokens of RFC 9110: method and header names may hold nothing else, so nothing can be smuggled in.
bool isToken(std::string_view text) {
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return g_ascii_isalnum(c) || kExtra.find(c) != std::string_view::npos;
    });
}

// The explicit length of 3 keeps the NUL in the set. A line break in a value would let it start
// another header line.
bool isSafeValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == value.npos;
}

std::optional<UrlError> urlRefusal(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), kUriFlags, nullptr);
    if (!uri)
        return SoupErrorMap::make(UrlError::BadUrl, "bad URL");
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool http = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0;
    // The host text belongs to the parsed URI, so it is examined before the URI is released.
    const bool hasHost = host && *host;
    g_uri_unref(uri);
    if (!http)
        return SoupErrorMap::make(UrlError::UnsupportedUrl, "unsupported URL");
    if (!hasHost)
        return SoupErrorMap::make(UrlError::BadUrl, "bad URL");
    return std::nullopt;
}

// Scheme, host and port all count, so a move from https to http on the same host is a change of
// origin.
std::string originOf(GUri* uri) {
    const char* host = g_uri_get_host(uri);
    return std::string(g_uri_get_scheme(uri)) + "://" + (host ? host : "") + ":" +
           std::to_string(g_uri_get_port(uri));
}

}  // namespace

// With a jar header of "a=1; b=2" and own cookies "b=9; c=3", the result is "b=9; c=3; a=1". A
// null jar header leaves only the request's own cookies.
std::string SoupTransfer::mergedCookieHeader(const char* jarHeader, const std::string& own) {
    std::vector<std::string> pairs;
    std::vector<std::string> ownNames;
    const auto split = [](const std::string& header, const std::function<void(const std::string&)>& each) {
        for (std::size_t at = 0; at < header.size();) {
            // The last pair has no semicolon after it, so the end is capped at the header's size.
            // Empty pieces, as in "a=1;;b=2", are skipped.
            const auto end = std::min(header.find(';', at), header.size());
            const auto first = header.find_first_not_of(' ', at);
            if (first < end)
                each(header.substr(first, end - first));
            at = end + 1;
        }
    };
    // A pair without an equals sign is its own name, because substr() then takes the whole text.
    const auto nameOf = [](const std::string& pair) { return pair.substr(0, pair.find('=')); };
    split(own, [&](const std::string& pair) {
        pairs.push_back(pair);
        ownNames.push_back(nameOf(pair));
    });
    if (jarHeader) {
        split(jarHeader, [&](const std::string& pair) {
            if (std::find(ownNames.begin(), ownNames.end(), nameOf(pair)) == ownNames.end())
                pairs.push_back(pair);
        });
    }
    std::string merged;
    for (const std::string& pair : pairs)
        merged += (merged.empty() ? "" : "; ") + pair;
    return merged;
}

// The request's own cookies go only to its own origin, never to the host of a redirect that leads
// elsewhere; a cookie of its own wins over the jar's of the same name.
void SoupTransfer::onStarting(SoupMessage* message, gpointer data) {
    auto& self = *static_cast<SoupTransfer*>(data);
    // The message's URI follows redirects, while ownOrigin_ keeps the origin of the URL first
    // asked for.
    if (originOf(soup_message_get_uri(message)) != self.ownOrigin_)
        return;
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    const std::string merged =
        mergedCookieHeader(soup_message_headers_get_one(headers, "Cookie"), self.ownCookies_);
    soup_message_headers_replace(headers, "Cookie", merged.c_str());
}

std::optional<UrlError> SoupTransfer::refusal(const UrlRequest& request) {
    // The parser takes a C string and would see only the part before a NUL, so the check must come
    // first.
    if (request.url.find('\0') != std::string::npos)
        return SoupErrorMap::make(UrlError::BadUrl, "bad URL");
    if (auto error = urlRefusal(request.url))
        return error;
    if (!isToken(request.method))
        return SoupErrorMap::make(UrlError::BadUrl, "bad request method");
    for (const auto& [name, value] : request.headers)
        if (!isToken(name) || !isSafeValue(value))
            return SoupErrorMap::make(UrlError::BadUrl, "bad header in request");
    return std::nullopt;
}

// The session and the loop are borrowed without a reference, so both must outlive the transfer.
SoupTransfer::SoupTransfer(SoupSession* session, LinuxRunLoop& loop, Handlers handlers,
                           std::size_t maxBodyBytes)
    : session_(session),
      loop_(loop),
      handlers_(std::move(handlers)),
      maxBodyBytes_(maxBodyBytes),
      cancellable_(g_cancellable_new()) {}

SoupTransfer::~SoupTransfer() {
    disarmTimeout();
    closeStream();
    if (message_) {
        // The signal handler holds a plain pointer to this object, and the message may live on in
        // the session, so the link is cut before the reference is dropped.
        g_signal_handlers_disconnect_by_data(message_, this);
        g_object_unref(message_);
    }
    g_object_unref(cancellable_);
}

std::shared_ptr<SoupTransfer> SoupTransfer::start(SoupSession* session, LinuxRunLoop& loop,
                                                  const UrlRequest& request, Handlers handlers,
                                                  std::size_t maxBodyBytes) {
    // The constructor is private, which rules out make_shared. Sending waits until the shared_ptr
    // exists, because shared_from_this() needs an owner.
    std::shared_ptr<SoupTransfer> transfer(
        new SoupTransfer(session, loop, std::move(handlers), maxBodyBytes));
    if (auto error = refusal(request))
        transfer->refuse(*error);
    else
        transfer->send(request);
    return transfer;
}

void SoupTransfer::refuse(const UrlError& error) {
    // Posting lets the caller receive the transfer before fail runs. A detach() in between sets
    // done_, and the refusal is then dropped.
    loop_.post([self = shared_from_this(), error] {
        if (self->done_)
            return;
        auto fail = self->handlers_.fail;
        self->end();
        if (fail)
            fail(error);
    });
}

constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

void SoupTransfer::send(const UrlRequest& request) {
    GUri* uri = g_uri_parse(request.url.c_str(), kUriFlags, nullptr);
    message_ = soup_message_new_from_uri(request.method.c_str(), uri);
    if (!message_) {
        g_uri_unref(uri);
        refuse(SoupErrorMap::make(UrlError::BadUrl, "bad URL"));
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
    for (const auto& [name, value] : request.headers) {
        // Cookie headers are held back and joined into one; the others go straight onto the
        // message.
        if (g_ascii_strcasecmp(name.c_str(), "Cookie") == 0)
            ownCookies_ += (ownCookies_.empty() ? "" : "; ") + value;
        else
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!ownCookies_.empty()) {
        ownOrigin_ = originOf(uri);
        // The cookie jar sets the Cookie header as the message starts, replacing or dropping one given
        // here, so the request's own cookies join the jar's after it has done so.
        g_signal_connect_after(message_, "starting", G_CALLBACK(onStarting), this);
    }
    if (request.body) {
        // The body goes out exactly as given. Like the phone platform's URL loading, a body that the
        // caller gave no Content-Type is labelled as URL-encoded form data, which servers expect.
        GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
        // The caller's headers must already be on the message here, or its own Content-Type would
        // be missed.
        const bool typed = soup_message_headers_get_one(headers, "Content-Type") != nullptr;
        soup_message_set_request_body_from_bytes(message_, typed ? nullptr : kFormContentType, bytes);
        g_bytes_unref(bytes);
    }
    if (!request.followsRedirects)
        soup_message_add_flags(message_, SOUP_MESSAGE_NO_REDIRECT);
    // The app's own requests are first-party, top-level loads for the cookie policy and SameSite rules.
    soup_message_set_first_party(message_, uri);
    soup_message_set_site_for_cookies(message_, uri);
    soup_message_set_is_top_level_navigation(message_, TRUE);
    g_uri_unref(uri);

    // Zero, negative, infinite and NaN values all fall back to the default of 60 seconds.
    const bool usable = std::isfinite(request.timeoutSeconds) && request.timeoutSeconds > 0;
    timeoutSeconds_ = usable ? request.timeoutSeconds : kDefaultTimeoutSeconds;
    // The hold on the loop starts only when a request is really sent, and end() gives it back.
    io_ = loop_.beginIo();
    armTimeout();
    // The holder on the heap passes ownership through the C callback; onSent() deletes it, also
    // after a cancel.
    soup_session_send_async(session_, message_, G_PRIORITY_DEFAULT, cancellable_, onSent,
                            new Holder(shared_from_this()));
}

void SoupTransfer::detach() {
    if (done_)
        return;
    // The extra reference keeps the object alive through the cancel. end() comes first, so that
    // the cancelled operation finds done_ set and reports nothing.
    auto keep = shared_from_this();
    end();
    g_cancellable_cancel(cancellable_);
}

// Leaves the stream open on purpose: a read may still be pending, and GIO refuses to close a
// stream during one. The send and read callbacks close it when they see done_.
void SoupTransfer::end() {
    done_ = true;
    disarmTimeout();
    io_.release();
}

void SoupTransfer::closeStream() {
    if (!stream_)
        return;
    // The asynchronous close keeps its own reference to the stream, so ours can go at once.
    // Clearing the pointer makes a second call harmless.
    g_input_stream_close_async(stream_, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(stream_);
    stream_ = nullptr;
}

// The time-out counts idleness, as on the phone: every answer and every chunk starts it again.
void SoupTransfer::armTimeout() {
    disarmTimeout();
    // The timer holds only a weak pointer, so waiting for it does not keep a finished transfer
    // alive.
    timeout_ = loop_.addTimer(timeoutSeconds_, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->timedOut();
    });
}

void SoupTransfer::disarmTimeout() {
    // The id is cleared as it is taken, so the same timer is not cancelled twice.
    if (auto id = std::exchange(timeout_, std::nullopt))
        loop_.cancelTimer(*id);
}

void SoupTransfer::timedOut() {
    // This timer has already fired, so its id is forgotten rather than cancelled.
    timeout_.reset();
    timedOut_ = true;
    // The pending operation ends with "cancelled", which timedOut_ turns into the time-out error.
    g_cancellable_cancel(cancellable_);
}

void SoupTransfer::onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Holder> holder(static_cast<Holder*>(data));
    SoupTransfer& self = **holder;
    GError* error = nullptr;
    // The result is collected even after detach(), since a stream that arrived anyway must still
    // be closed below.
    self.stream_ = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!self.done_) {
        if (self.stream_)
            self.deliverResponse();
        else
            self.deliverFailure(error);
    }
    g_clear_error(&error);
    if (self.done_)
        self.closeStream();
}

void SoupTransfer::deliverResponse() {
    const UrlResponse response = responseOf(message_);
    // The test for a positive length must precede the cast, which would turn a negative one into a
    // huge number. A length equal to the limit is accepted.
    if (response.expectedContentLength > 0 &&
        static_cast<unsigned long long>(response.expectedContentLength) > maxBodyBytes_) {
        failWith(tooLong());
        return;
    }
    armTimeout();
    if (auto handler = handlers_.response)
        handler(response);
    // The handler may have called detach(), in which case no read may start.
    if (!done_)
        readNext();
}

// Called only once the previous chunk has been handled, so at most one read is pending on the
// stream.
void SoupTransfer::readNext() {
    g_input_stream_read_bytes_async(stream_, kChunkSize, G_PRIORITY_DEFAULT, cancellable_, onRead,
                                    new Holder(shared_from_this()));
}

void SoupTransfer::onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Holder> holder(static_cast<Holder*>(data));
    SoupTransfer& self = **holder;
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!self.done_) {
        if (!bytes) {
            self.deliverFailure(error);
        } else if (g_bytes_get_size(bytes) == 0) {
            // An empty read without an error is the end of the body. end() precedes the handler,
            // so active() is already false when finish runs.
            auto finish = self.handlers_.finish;
            self.end();
            if (finish)
                finish();
        } else {
            self.deliverChunk(bytes);
        }
    }
    if (bytes)
        g_bytes_unref(bytes);
    g_clear_error(&error);
    if (self.done_)
        self.closeStream();
}

void SoupTransfer::deliverChunk(GBytes* bytes) {
    gsize size = 0;
    const auto* start = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    received_ += size;
    // The chunk that crosses the limit is not passed on. With a limit of 100000, a first chunk of
    // 65536 bytes is delivered, and a second of 40000 brings the total to 105536 and fails the
    // transfer.
    if (received_ > maxBodyBytes_) {
        failWith(tooLong());
        return;
    }
    armTimeout();
    if (auto data = handlers_.data)
        data(Bytes(start, size));
    if (!done_)
        readNext();
}

void SoupTransfer::deliverFailure(const GError* error) {
    const UrlError failure = timedOut_ ? SoupErrorMap::make(UrlError::TimedOut, "The request timed out.")
                                       : SoupErrorMap::fromGError(error);
    auto fail = handlers_.fail;
    end();
    if (fail)
        fail(failure);
}

void SoupTransfer::failWith(const UrlError& error) {
    auto fail = handlers_.fail;
    // Setting done_ before the cancel rules out a second failure report. The callback that led
    // here then closes the stream.
    end();
    g_cancellable_cancel(cancellable_);
    if (fail)
        fail(error);
}

UrlResponse SoupTransfer::responseOf(SoupMessage* message) {
    UrlResponse response;
    response.statusCode = static_cast<int>(soup_message_get_status(message));
    // This is the address that finally answered, which after redirects differs from the one
    // requested.
    char* url = g_uri_to_string(soup_message_get_uri(message));
    response.url = url ? url : "";
    g_free(url);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
            static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &response.headers);
    // Passing null leaves out the parameters: "text/html; charset=utf-8" gives "text/html".
    if (const char* type = soup_message_headers_get_content_type(headers, nullptr))
        response.mimeType = type;
    // Other encodings, such as chunked, announce no length, so the field keeps its default and
    // only the running count limits the body.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        response.expectedContentLength = soup_message_headers_get_content_length(headers);
    return response;
}

}  // namespace platform
