/*
 * Translates a GError by its domain first and then, for GIO's own I/O errors, by a table lookup,
 * with Unknown as the fallback. fromGError() keeps the GLib message as the description, and make()
 * serves callers that already know the code.
 */
#include "platform/linux/SoupErrorMap.h"

#include <gio/gio.h>

#include <array>

namespace platform {

namespace {

struct IoErrorCode {
    int gioCode;
    int urlCode;
};

// Several GIO codes may share one URL code. A code without an entry here is reported as Unknown.
constexpr std::array kIoErrors = {
    IoErrorCode{G_IO_ERROR_CANCELLED, UrlError::Cancelled},
    IoErrorCode{G_IO_ERROR_TIMED_OUT, UrlError::TimedOut},
    IoErrorCode{G_IO_ERROR_HOST_NOT_FOUND, UrlError::CannotFindHost},
    IoErrorCode{G_IO_ERROR_CONNECTION_REFUSED, UrlError::CannotConnectToHost},
    IoErrorCode{G_IO_ERROR_HOST_UNREACHABLE, UrlError::CannotConnectToHost},
    IoErrorCode{G_IO_ERROR_NETWORK_UNREACHABLE, UrlError::NotConnectedToInternet},
    IoErrorCode{G_IO_ERROR_CONNECTION_CLOSED, UrlError::NetworkConnectionLost},
    IoErrorCode{G_IO_ERROR_NOT_CONNECTED, UrlError::NetworkConnectionLost},
    // A body cut short by the peer.
    IoErrorCode{G_IO_ERROR_PARTIAL_INPUT, UrlError::NetworkConnectionLost},
};

int codeOf(const GError* error) {
    // Error numbers are unique only within their domain, so the domain must be compared before the
    // code.
    if (error->domain == G_IO_ERROR) {
        for (const auto& entry : kIoErrors)
            if (entry.gioCode == error->code)
                return entry.urlCode;
        return UrlError::Unknown;
    }
    if (error->domain == G_RESOLVER_ERROR)
        return UrlError::CannotFindHost;
    if (error->domain == G_TLS_ERROR)
        return UrlError::SecureConnectionFailed;
    return UrlError::Unknown;
}

}  // namespace

UrlError SoupErrorMap::fromGError(const GError* error) {
    // A null error still gives a usable result, and a null message below becomes empty text.
    if (!error)
        return make(UrlError::Unknown, "unknown error");
    return make(codeOf(error), error->message ? error->message : "");
}

UrlError SoupErrorMap::make(int code, std::string description) {
    UrlError result;
    result.code = code;
    result.description = std::move(description);
    return result;
}

}  // namespace platform
