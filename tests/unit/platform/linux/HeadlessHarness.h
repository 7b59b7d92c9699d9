/*
 * Gives web view tests a complete Linux platform, a local server and the means to wait for
 * results. A test makes a backend, loads one of the URLs offered here, and turns the loop through
 * runUntil() until its condition holds. The backend's requests cross a counting wrapper on their
 * way to the real loader, while the server records what actually arrives.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/UrlLoader.h"
#include "platform/WebViewBackend.h"
#include "platform/linux/HeadlessWebViewBackend.h"
#include "platform/linux/HeadlessWebViewFactory.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "platform/linux/LinuxWebEngine.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace webheadless {

// The shared loader, counting what the web views hand it: the pseudo-host must never get here.
class CountingUrlLoader : public platform::UrlLoader {
  public:
    explicit CountingUrlLoader(platform::UrlLoader& inner) : inner_(inner) {}
    void sendAsynchronous(const platform::UrlRequest& request, Completion completion) override;
    std::unique_ptr<platform::UrlConnection> openConnection(
        const platform::UrlRequest& request, platform::UrlConnectionDelegate& delegate) override;
    std::size_t count() const { return count_; }

  private:
    // Not owned: the wrapped loader must outlive this object.
    platform::UrlLoader& inner_;
    std::size_t count_ = 0;
};

// The contract's world on the real platform without a display (the GLib loop, the shared libsoup loader
// with its cookie jar) with a SoupServer in the test process. The shared loader is wrapped to count.
class HeadlessHarness {
  public:
    using Backend = platform::HeadlessWebViewBackend;
    // Upper limit handed to the loop for each wait, so a condition that never comes true ends the
    // wait instead of hanging the test.
    static constexpr double kRealWait = 10;

    HeadlessHarness();
    ~HeadlessHarness();
    HeadlessHarness(const HeadlessHarness&) = delete;
    HeadlessHarness& operator=(const HeadlessHarness&) = delete;

    std::unique_ptr<Backend> make();
    std::string url(const std::string& path) const { return server_.url(path); }
    // Reaches the same server under the host name localhost, so a test gets a second host without
    // a second server.
    std::string foreignUrl(const std::string& path) const { return server_.url(path, "localhost"); }
    std::string refusedUrl() const { return refusing_.url(); }
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails on any
    // network.
    std::string unknownHostUrl() const { return "http://quarlo-web-test.invalid/"; }
    platform::UrlRequest timingOutRequest() const;

    bool runUntil(const std::function<bool()>& done) { return loop().runUntil(done, kRealWait); }
    void runUntilIdle() { loop().runUntilIdle(kRealWait); }

    // Counts requests handed to the loader, including those that never reach the server, such as
    // one to refusedUrl(); lastSentHeaders() sees only what the server received.
    std::size_t requestsSent() const { return counting_.count(); }
    platform::HeaderList lastSentHeaders() const;
    void registerUserAgent(const std::string& agent) {
        platform_.webEngine().registerDefaultUserAgent(agent);
    }
    void simulateNavigation(Backend& backend, const std::string& url, platform::NavigationType type) {
        backend.simulateNavigation(url, type);
    }

    platform::LinuxRunLoop& loop() { return platform_.runLoop(); }
    testsupport::TestServer& server() { return server_; }
    platform::HeadlessWebViewFactory& factory() { return factory_; }

  private:
    // Declaration order matters from here on: the platform takes its data root from the folder,
    // and the last two members take references from the platform. Destruction runs in reverse, so
    // users go before what they use.
    testsupport::TempFolder folder_;
    platform::LinuxPlatform platform_;
    testsupport::TestServer server_;
    testsupport::RefusingPort refusing_;
    CountingUrlLoader counting_;
    platform::HeadlessWebViewFactory factory_;
};

}  // namespace webheadless
