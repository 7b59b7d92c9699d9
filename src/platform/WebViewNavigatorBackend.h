#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/WebViewBackend.h"
#include "platform/WebViewNavigator.h"

namespace platform {

// What the backends whose engine keeps no navigation of its own share: every navigation, the back list
// included, is the navigator's, and the scroll state is only kept. The backend itself is the navigator's
// engine and fetches the pages; it must be an engine before it is this, so it names the engine first
// among its bases.
class WebViewNavigatorBackend : public WebViewBackend {
  public:
    void setDelegate(WebViewBackendDelegate* delegate) override { navigator_.setDelegate(delegate); }
    void loadRequest(const UrlRequest& request) override {
        navigator_.navigate({request, NavigationType::Other, WebViewNavigationAction::Load});
    }
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override {
        navigator_.loadHTMLString(html, baseUrl);
    }
    void reload() override { navigator_.reload(); }
    void goBack() override { navigator_.goBack(); }
    bool canGoBack() const override { return navigator_.canGoBack(); }
    void stopLoading() override { navigator_.stop(); }
    bool isLoading() const override { return navigator_.isLoading(); }
    std::string committedUrl() const override { return navigator_.committedUrl(); }
    void setContentOffset(double x, double y) override { contentOffset_ = {x, y}; }
    void setBounces(bool bounces) override { bounces_ = bounces; }

    // The page makes a navigation of the given type (a tap or a script in it). Without a frame it is the
    // main frame's, with the page it shows; a frame names another, and its document.
    void simulateNavigation(const std::string& url, NavigationType type,
                            std::optional<NavigationFrame> frame = std::nullopt) {
        UrlRequest request;
        request.url = url;
        navigator_.navigate({request, type, WebViewNavigationAction::Load, std::move(frame)});
    }

    // The status of the page committed last (0 before the first).
    int pageStatusCode() const { return navigator_.pageStatusCode(); }
    std::pair<double, double> contentOffset() const { return contentOffset_; }
    bool bounces() const { return bounces_; }

  protected:
    explicit WebViewNavigatorBackend(WebViewNavigator::Engine& engine) : navigator_(engine, {}) {}

    WebViewNavigator navigator_;

  private:
    std::pair<double, double> contentOffset_{0, 0};
    bool bounces_ = true;
};

}  // namespace platform
