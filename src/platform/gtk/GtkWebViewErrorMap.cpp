/*
 * Translates a GError into a WebError by trying the error's domain in turn: WebKit's network
 * table, then its policy table, then SoupErrorMap for the rest. The failing URL and the message
 * are filled in before any lookup, so each route only has to settle domain and code.
 */
#include "platform/gtk/GtkWebViewErrorMap.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <array>

#include "platform/linux/SoupErrorMap.h"

namespace platform {

namespace {

struct EngineCode {
    int engineCode;
    const char* domain;
    int code;
};

// WebKit's network codes that are not an error of the connection itself, and its policy codes, which
// keep their numbers in the phone platform's WebKitErrorDomain.
constexpr std::array kNetworkCodes = {
    EngineCode{WEBKIT_NETWORK_ERROR_CANCELLED, UrlError::kDomain, UrlError::Cancelled},
    EngineCode{WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, WebError::kWebKitDomain, WebError::kCannotShowUrl},
    EngineCode{WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, UrlError::kDomain, -1100},
    EngineCode{WEBKIT_NETWORK_ERROR_TRANSPORT, UrlError::kDomain, UrlError::NetworkConnectionLost},
    EngineCode{WEBKIT_NETWORK_ERROR_FAILED, UrlError::kDomain, UrlError::Unknown},
};

constexpr std::array kPolicyCodes = {
    EngineCode{WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, WebError::kWebKitDomain, 100},
    EngineCode{WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, WebError::kWebKitDomain, WebError::kCannotShowUrl},
    EngineCode{WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, WebError::kWebKitDomain,
               WebError::kFrameLoadInterrupted},
    EngineCode{WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, WebError::kWebKitDomain, 103},
};

// Leaves out untouched when the code is not in the table, so the caller can still choose its own
// fallback.
template <std::size_t N>
bool lookUp(const std::array<EngineCode, N>& table, int engineCode, WebError& out) {
    for (const auto& entry : table)
        if (entry.engineCode == engineCode) {
            out.domain = entry.domain;
            out.code = entry.code;
            return true;
        }
    return false;
}

}  // namespace

WebError GtkWebViewErrorMap::fromGError(const GError* error, const std::string& failingUrl) {
    WebError result;
    result.failingUrl = failingUrl;
    // Without an error only the URL and this text are set; domain and code keep the defaults of
    // WebError.
    if (!error) {
        result.description = "unknown error";
        return result;
    }
    result.description = error->message ? error->message : "";
    // A network code missing from the table does not return here but falls through to SoupErrorMap
    // below.
    if (error->domain == WEBKIT_NETWORK_ERROR && lookUp(kNetworkCodes, error->code, result))
        return result;
    if (error->domain == WEBKIT_POLICY_ERROR) {
        // Policy errors end in this branch: one without an entry, such as
        // WEBKIT_POLICY_ERROR_FAILED, becomes kCannotShowUrl and never reaches SoupErrorMap.
        if (!lookUp(kPolicyCodes, error->code, result)) {
            result.domain = WebError::kWebKitDomain;
            result.code = WebError::kCannotShowUrl;
        }
        return result;
    }
    const UrlError mapped = SoupErrorMap::fromGError(error);
    result.domain = mapped.domain;
    result.code = mapped.code;
    return result;
}

}  // namespace platform
