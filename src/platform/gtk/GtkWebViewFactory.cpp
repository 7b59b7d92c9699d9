#include "platform/gtk/GtkWebViewFactory.h"

#include "platform/gtk/GtkWebViewBackend.h"

namespace platform {

std::unique_ptr<WebViewBackend> GtkWebViewFactory::makeWebView() {
    return std::make_unique<GtkWebViewBackend>(loop_, engine_, cookieSync_);
}

}  // namespace platform
