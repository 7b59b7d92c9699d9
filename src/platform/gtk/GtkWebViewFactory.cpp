/*
 * Builds each backend on the shared loop, engine and cookie sync, and runs the observers before
 * ownership passes on.
 */
#include "platform/gtk/GtkWebViewFactory.h"

#include "platform/gtk/GtkWebViewBackend.h"

namespace platform {

std::unique_ptr<WebViewBackend> GtkWebViewFactory::makeWebView() {
    auto backend = std::make_unique<GtkWebViewBackend>(loop_, engine_, cookieSync_);
    madeObservers_.call(*backend);
    return backend;
}

}  // namespace platform
