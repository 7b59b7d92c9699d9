#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Raw bytes travel as std::string; nothing assumes they are text.
using Bytes = std::string;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct UrlRequest {
    std::string url;
    std::string method = "GET";
    HeaderList headers;
    // Sent exactly as given. Without a Content-Type header of the caller's it is labelled
    // application/x-www-form-urlencoded, as the phone platform does; a request without a body has none.
    std::optional<Bytes> body;
    // The loader's default time-out; tests make it short.
    double timeoutSeconds = 60;
    // False: a redirect is not followed but delivered as the answer, for a caller that decides each one
    // itself (the web views).
    bool followsRedirects = true;
};

struct UrlResponse {
    int statusCode = 0;
    std::string url;  // after redirects
    HeaderList headers;
    std::string mimeType;
    // The length the answer announced for its body; -1 when it announced none. A receiver may reserve
    // room for it: the loader never delivers more than its answer-size limit.
    long long expectedContentLength = -1;
};

// Empties a receive buffer for the answer and makes room for the body it announced, so that a long body
// is not copied again and again while it grows.
inline void startBuffer(Bytes& buffer, const UrlResponse& response) {
    buffer.clear();
    if (response.expectedContentLength > 0)
        buffer.reserve(static_cast<std::size_t>(response.expectedContentLength));
}

// Error numbers are those of the phone platform, so callers compare them as the system always has.
struct UrlError {
    static constexpr const char* kDomain = "NSURLErrorDomain";
    enum Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadUrl = -1000,
        TimedOut = -1001,
        UnsupportedUrl = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        BadServerResponse = -1011,
        HttpTooManyRedirects = -1007,
        DataLengthExceedsMaximum = -1103,
        NotConnectedToInternet = -1009,
        SecureConnectionFailed = -1200,
    };
    std::string domain = kDomain;
    int code = Unknown;
    std::string description;
};

// Delegate of a connection; a connection never calls it after it was cancelled or destroyed.
class UrlConnectionDelegate {
  public:
    virtual ~UrlConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(const UrlResponse& response) = 0;
    virtual void connectionDidReceiveData(const Bytes& chunk) = 0;
    virtual void connectionDidFinishLoading() = 0;
    virtual void connectionDidFailWithError(const UrlError& error) = 0;
};

// A running delegate-style connection. Destroying it cancels it silently.
class UrlConnection {
  public:
    virtual ~UrlConnection() = default;
    virtual void cancel() = 0;
};

// Loads URLs through the one shared cookie storage; cookies that an answer sets are stored before any
// callback of that answer runs. A Cookie header of the request goes out with the storage's cookies for
// the address (its own win over the storage's of the same name), to the request's own origin only.
// Redirects are followed unless the request says otherwise. A header value
// holding CR, LF or NUL is refused: the request fails (callback with BadUrl) and nothing is sent.
class UrlLoader {
  public:
    using Completion =
        std::function<void(std::optional<UrlResponse> response, Bytes body, std::optional<UrlError> error)>;

    virtual ~UrlLoader() = default;
    // One-shot: exactly one completion call, on a later turn of the run loop; error set means failure.
    virtual void sendAsynchronous(const UrlRequest& request, Completion completion) = 0;
    // Delegate style: response, zero or more data chunks, then finish or fail.
    virtual std::unique_ptr<UrlConnection> openConnection(const UrlRequest& request,
                                                          UrlConnectionDelegate& delegate) = 0;
};

}  // namespace platform
