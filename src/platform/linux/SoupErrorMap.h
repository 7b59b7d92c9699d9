#pragma once

#include <glib.h>

#include "platform/UrlLoader.h"

namespace platform {

// Turns the errors of GLib, GIO and libsoup into the phone platform's URL-loading errors, so callers
// compare codes as they always have.
class SoupErrorMap {
  public:
    static UrlError fromGError(const GError* error);
    static UrlError make(int code, std::string description);
};

}  // namespace platform
