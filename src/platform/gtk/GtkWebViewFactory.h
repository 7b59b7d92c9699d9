#pragma once

#include <memory>

#include "platform/WebViewBackend.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

class GtkCookieSync;
class GtkWebEngine;

// Makes the WebKitGTK web views of the desktop app, all on the one web context of the engine.
class GtkWebViewFactory : public WebViewFactory {
  public:
    GtkWebViewFactory(LinuxRunLoop& loop, GtkWebEngine& engine, GtkCookieSync* cookieSync)
        : loop_(loop), engine_(engine), cookieSync_(cookieSync) {}

    std::unique_ptr<WebViewBackend> makeWebView() override;

  private:
    LinuxRunLoop& loop_;
    GtkWebEngine& engine_;
    GtkCookieSync* cookieSync_;
};

}  // namespace platform
