#pragma once

#include <string>

#include "platform/UrlLoader.h"

namespace platform {

// WebKitGTK loads a request only as a GET, so a main-frame request of another method is shown through a
// small page whose form posts the request's body (read as form fields) to its address at once. WebKit
// then sends the body in the same form encoding, with the form's Content-Type, as the phone's loader
// does for a body without one. Headers of such a request other than the user agent cannot be sent.
class GtkWebViewPostForm {
  public:
    // GET and HEAD go to WebKit as they are.
    static bool needsForm(const UrlRequest& request);
    // The page that posts the request.
    static std::string page(const UrlRequest& request);

  private:
    static std::string escapeHtml(const std::string& text);
    static std::string decodeFormText(const std::string& text);
};

}  // namespace platform
