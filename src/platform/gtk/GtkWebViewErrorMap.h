#pragma once

#include <glib.h>

#include <string>

#include "platform/WebViewBackend.h"

namespace platform {

// Turns the errors WebKit reports for a failed main-frame load into the phone platform's: network
// errors (GIO, the resolver, TLS, WebKit's own network domain) become URL-loading errors, and WebKit's
// policy errors (a URL or type it cannot show) its WebKitErrorDomain codes.
class GtkWebViewErrorMap {
  public:
    static WebError fromGError(const GError* error, const std::string& failingUrl);
};

}  // namespace platform
