#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Subscription.h"
#include "platform/WebViewBackend.h"
#include "platform/WebViewNavigator.h"
#include "platform/WebViewNavigatorBackend.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LoaderPageFetch.h"
#include "platform/linux/LoopWebViewEngine.h"

namespace platform {

// A web view without a display: main-frame pages come through the shared URL loader (and so share the
// cookie storage with the app's own requests), with the registered user agent unless the request names
// its own. No script runs; "document.URL" is answered from the committed address. Callbacks come from
// the run loop, and each load holds the loop's I/O count from the moment it goes ahead until it ends.
// The navigation itself is the shared navigator's; this backend fetches the pages.
class HeadlessWebViewBackend : private LoopWebViewEngine, public WebViewNavigatorBackend {
  public:
    explicit HeadlessWebViewBackend(LinuxRunLoop& loop);
    ~HeadlessWebViewBackend() override;
    HeadlessWebViewBackend(const HeadlessWebViewBackend&) = delete;
    HeadlessWebViewBackend& operator=(const HeadlessWebViewBackend&) = delete;

    std::string stringByEvaluatingJavaScript(const std::string& script) override;

    // The body of the page committed last ("" before the first). The headless driver makes the page's
    // navigations with simulateNavigation, its stand-in for a tap in the page.
    const Bytes& pageBody() const { return pageBody_; }

    // Held by the factory's list; ends the listing when the backend goes.
    void keepRegistration(Subscription registration) { registration_ = std::move(registration); }

  private:
    void fetch(std::uint64_t id, const WebViewNavigation& navigation) override;
    void loadEnded(std::uint64_t id, bool stopFetch) override;
    void pageCommitted(std::uint64_t) override { pageBody_.clear(); }

    void showHtml(std::uint64_t id);
    void commit(std::uint64_t id, int statusCode, const std::string& url);
    void received(std::uint64_t id, const Bytes& chunk);
    void finished(std::uint64_t id);
    void failed(std::uint64_t id, const UrlError& error);

    std::unique_ptr<LoaderPageFetch> fetch_;
    Bytes pageBody_;
    Subscription registration_;
};

}  // namespace platform
