#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/UrlLoader.h"
#include "platform/WebViewBackend.h"
#include "platform/gtk/GtkCookieSync.h"
#include "platform/gtk/GtkWebEngine.h"
#include "platform/gtk/GtkWebViewBackend.h"
#include "platform/gtk/GtkWebViewFactory.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace desktoptest {

// The web view contract's world on the desktop platform: the real loop and loader of the Linux platform,
// WebKit's web context with the cookie sync, and a SoupServer in the test process, whose request log
// shows what reached the network. A navigation of the page is made by a script in it.
class WebViewGtkHarness {
  public:
    using Backend = platform::GtkWebViewBackend;
    static constexpr double kRealWait = 20;

    WebViewGtkHarness();
    ~WebViewGtkHarness();
    WebViewGtkHarness(const WebViewGtkHarness&) = delete;
    WebViewGtkHarness& operator=(const WebViewGtkHarness&) = delete;

    std::unique_ptr<Backend> make();
    std::string url(const std::string& path) const { return server_.url(path); }
    std::string foreignUrl(const std::string& path) const { return server_.url(path, "localhost"); }
    std::string refusedUrl() const { return refusing_.url(); }
    std::string unknownHostUrl() const { return "http://quarlo-web-test.invalid/"; }
    platform::UrlRequest timingOutRequest() const;

    bool runUntil(const std::function<bool()>& done) { return loop().runUntil(done, kRealWait); }
    void runUntilIdle() { loop().runUntilIdle(kRealWait); }

    std::size_t requestsSent() const { return server_.received().size(); }
    platform::HeaderList lastSentHeaders() const;
    void registerUserAgent(const std::string& agent) { engine_->registerDefaultUserAgent(agent); }
    // Returns once the backend has decided the navigation and WebKit has started it, if it goes ahead.
    void simulateNavigation(Backend& backend, const std::string& url, platform::NavigationType type);

    platform::LinuxRunLoop& loop() { return platform_.runLoop(); }
    platform::LinuxPlatform& platform() { return platform_; }
    testsupport::TestServer& server() { return server_; }
    platform::GtkWebEngine& engine() { return *engine_; }
    platform::GtkCookieSync& cookieSync() { return *cookieSync_; }
    // Runs a script in the page and turns the loop until the page's title is the expected text.
    bool runScriptUntilTitle(Backend& backend, const std::string& script, const std::string& title);

  private:
    testsupport::TempFolder folder_;
    platform::LinuxPlatform platform_;
    testsupport::TestServer server_;
    testsupport::RefusingPort refusing_;
    std::unique_ptr<platform::GtkWebEngine> engine_;
    std::unique_ptr<platform::GtkCookieSync> cookieSync_;
    std::unique_ptr<platform::GtkWebViewFactory> factory_;
};

}  // namespace desktoptest
