#pragma once

#include <functional>
#include <memory>

#include "platform/Subscription.h"
#include "platform/WebViewBackend.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

class GtkCookieSync;
class GtkWebEngine;
class GtkWebViewBackend;

// Makes the WebKitGTK web views of the desktop app, all on the one web context of the engine.
class GtkWebViewFactory : public WebViewFactory {
  public:
    GtkWebViewFactory(LinuxRunLoop& loop, GtkWebEngine& engine, GtkCookieSync* cookieSync)
        : loop_(loop), engine_(engine), cookieSync_(cookieSync) {}

    std::unique_ptr<WebViewBackend> makeWebView() override;
    // Called with each web view made from now on, before it is handed out.
    Subscription observeMade(std::function<void(GtkWebViewBackend&)> made) {
        return madeObservers_.subscribe(std::move(made));
    }

  private:
    LinuxRunLoop& loop_;
    GtkWebEngine& engine_;
    GtkCookieSync* cookieSync_;
    SubscriberList<GtkWebViewBackend&> madeObservers_;
};

}  // namespace platform
