#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Subscription.h"
#include "platform/WebViewBackend.h"
#include "platform/WebViewHistory.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

class HeadlessWebViewTransfer;

// A web view without a display: main-frame pages come through the shared URL loader (and so share the
// cookie storage with the app's own requests), with the registered user agent unless the request names
// its own. No script runs; "document.URL" is answered from the committed address. Callbacks come from
// the run loop, and each load holds the loop's I/O count from the moment it goes ahead until it ends.
class HeadlessWebViewBackend : public WebViewBackend {
  public:
    explicit HeadlessWebViewBackend(LinuxRunLoop& loop);
    ~HeadlessWebViewBackend() override;
    HeadlessWebViewBackend(const HeadlessWebViewBackend&) = delete;
    HeadlessWebViewBackend& operator=(const HeadlessWebViewBackend&) = delete;

    void setDelegate(WebViewBackendDelegate* delegate) override { delegate_ = delegate; }
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void reload() override;
    void goBack() override;
    bool canGoBack() const override { return history_.canGoBack(); }
    void stopLoading() override;
    bool isLoading() const override { return current_.has_value(); }
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    std::string committedUrl() const override { return committedUrl_; }
    void setContentOffset(double x, double y) override { contentOffset_ = {x, y}; }
    void setBounces(bool bounces) override { bounces_ = bounces; }

    // The page makes a navigation of the given type (the headless driver's stand-in for a tap in it).
    void simulateNavigation(const std::string& url, NavigationType type);

    // The status and body of the page committed last (0 and "" before the first).
    int pageStatusCode() const { return pageStatusCode_; }
    const Bytes& pageBody() const { return pageBody_; }
    std::pair<double, double> contentOffset() const { return contentOffset_; }
    bool bounces() const { return bounces_; }

    // Held by the factory's list; ends the listing when the backend goes.
    void keepRegistration(Subscription registration) { registration_ = std::move(registration); }

  private:
    struct Navigation {
        UrlRequest request;
        NavigationType type = NavigationType::Other;
        WebViewHistory::Move move = WebViewHistory::Move::Forward;
        // The page's text, for a page shown from text; nothing is fetched then.
        std::optional<Bytes> html;
    };
    struct Load {
        std::uint64_t id = 0;
        Navigation navigation;
        bool started = false;
        bool committed = false;
        IoToken io;
        std::shared_ptr<HeadlessWebViewTransfer> transfer;
    };

    void navigate(Navigation navigation);
    bool decide(const Navigation& navigation);
    void go(Navigation navigation);
    void cancelCurrent();
    void start(std::uint64_t id);
    void openTransfer(Load& load);
    void showHtml(std::uint64_t id);
    void commit(std::uint64_t id, int statusCode, const std::string& url);
    void received(std::uint64_t id, const Bytes& chunk);
    void finished(std::uint64_t id);
    void failed(std::uint64_t id, const UrlError& error);
    std::optional<Load> takeLoad(std::uint64_t id);
    void retire(Load& load);
    UrlRequest withEngineHeaders(UrlRequest request) const;
    void post(std::function<void()> work);
    void postFailure(WebError error);

    LinuxRunLoop& loop_;
    WebViewBackendDelegate* delegate_ = nullptr;
    std::optional<Load> current_;
    std::optional<Navigation> lastNavigation_;
    std::uint64_t nextLoadId_ = 1;
    std::uint64_t navigationSerial_ = 0;
    WebViewHistory history_;
    std::string committedUrl_;
    int pageStatusCode_ = 0;
    Bytes pageBody_;
    std::pair<double, double> contentOffset_{0, 0};
    bool bounces_ = true;
    Subscription registration_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform
