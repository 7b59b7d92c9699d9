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
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LoaderPageFetch.h"
#include "platform/linux/LoopWebViewEngine.h"

namespace platform {

// A web view without a display: main-frame pages come through the shared URL loader (and so share the
// cookie storage with the app's own requests), with the registered user agent unless the request names
// its own. No script runs; "document.URL" is answered from the committed address. Callbacks come from
// the run loop, and each load holds the loop's I/O count from the moment it goes ahead until it ends.
// The navigation itself is the shared navigator's; this backend fetches the pages.
class HeadlessWebViewBackend : public WebViewBackend, private LoopWebViewEngine {
  public:
    explicit HeadlessWebViewBackend(LinuxRunLoop& loop);
    ~HeadlessWebViewBackend() override;
    HeadlessWebViewBackend(const HeadlessWebViewBackend&) = delete;
    HeadlessWebViewBackend& operator=(const HeadlessWebViewBackend&) = delete;

    void setDelegate(WebViewBackendDelegate* delegate) override { navigator_.setDelegate(delegate); }
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override {
        navigator_.loadHTMLString(html, baseUrl);
    }
    void reload() override { navigator_.reload(); }
    void goBack() override { navigator_.goBack(); }
    bool canGoBack() const override { return navigator_.canGoBack(); }
    void stopLoading() override { navigator_.stop(); }
    bool isLoading() const override { return navigator_.isLoading(); }
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    std::string committedUrl() const override { return navigator_.committedUrl(); }
    void setContentOffset(double x, double y) override { contentOffset_ = {x, y}; }
    void setBounces(bool bounces) override { bounces_ = bounces; }

    // The page makes a navigation of the given type (the headless driver's stand-in for a tap in it).
    // Without a frame it is the main frame's, with the page it shows; a frame names another, and its
    // document.
    void simulateNavigation(const std::string& url, NavigationType type,
                            std::optional<NavigationFrame> frame = std::nullopt);

    // The status and body of the page committed last (0 and "" before the first).
    int pageStatusCode() const { return navigator_.pageStatusCode(); }
    const Bytes& pageBody() const { return pageBody_; }
    std::pair<double, double> contentOffset() const { return contentOffset_; }
    bool bounces() const { return bounces_; }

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

    WebViewNavigator navigator_{*this, {}};
    std::unique_ptr<LoaderPageFetch> fetch_;
    Bytes pageBody_;
    std::pair<double, double> contentOffset_{0, 0};
    bool bounces_ = true;
    Subscription registration_;
};

}  // namespace platform
