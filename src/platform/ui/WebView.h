#pragma once

#include <memory>
#include <string>

#include "platform/Subscription.h"
#include "platform/UrlLoader.h"
#include "platform/WebViewBackend.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace platform::ui {

class WebView;

// What a screen hears of its web view's main-frame loads. Every operation has a default, so a delegate
// answers only what it cares about; the default decision lets every load go on.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView& webView, const UrlRequest& request,
                                                                 NavigationType navigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) {}
    virtual void webViewDidFinishLoad(WebView& webView) {}
    virtual void webViewDidFailLoadWithError(WebView& webView, const WebError& error) {}
};

// A web view of the view model. It owns the engine that the installed web view factory makes for it and
// hands the engine's callbacks on to its delegate. Without a factory it is an empty view that loads
// nothing and never calls back, which is what a screen sees on a platform without web pages.
class WebView : public View, private WebViewBackendDelegate {
  public:
    static constexpr const char* kClassName = "WebView";

    // The scroll view of the page. A request to scroll always reaches the engine, also when the model's
    // offset is already the one asked for, since the page may have been scrolled by the player since.
    class PageScrollView : public ScrollView {
      public:
        explicit PageScrollView(WebView& owner) : owner_(owner) {}
        void setContentOffset(Point offset, bool animated = false);
        void setBounces(bool bounces);

      private:
        WebView& owner_;
    };

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::string className() const override { return kClassName; }

    // Makes the class "WebView" known to interface files. A screen whose interface file holds a web view
    // calls it before its view loads; calling it again does no harm.
    static void registerInterfaceClass();

    // The delegate is a weak link: it is called until the returned subscription goes or another delegate
    // is set, whichever comes first. The subscription may outlive the web view.
    [[nodiscard]] Subscription setDelegate(WebViewDelegate& delegate);
    void clearDelegate() { delegate_ = nullptr; }
    WebViewDelegate* delegate() const { return delegate_; }

    void loadRequest(const UrlRequest& request);
    // Shows the text as the page of the base address (see WebViewBackend::loadHTMLString).
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void reload();
    void goBack();
    bool canGoBack() const;
    void stopLoading();
    bool isLoading() const;
    // The engine's answer, "" without an engine.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The committed main-frame address, "" before the first commit or without an engine.
    std::string committedUrl() const;
    // While the delegate decides a navigation: the frame it happens in and that frame's document. Outside
    // a decision, an unknown frame without a document.
    NavigationFrame navigatingFrame() const { return decidingFrame_ ? *decidingFrame_ : NavigationFrame{}; }

    // The page's scroll view, a direct subview; its content offset and bounces reach the engine.
    PageScrollView& scrollView();
    // The engine, none without a factory; for tests and the desktop shell.
    WebViewBackend* backend() const { return backend_.get(); }

    void describe(nlohmann::json& out) const override;

  private:
    void makeBackend();
    void pushScrollState();

    bool webViewShouldStartLoad(const UrlRequest& request, NavigationType type,
                                const NavigationFrame& frame) override;
    void webViewDidStartLoad() override;
    void webViewDidFinishLoad() override;
    void webViewDidFailLoad(const WebError& error) override;

    std::unique_ptr<WebViewBackend> backend_;
    PageScrollView* scrollView_ = nullptr;
    Subscription scrollObserver_;
    WebViewDelegate* delegate_ = nullptr;
    const NavigationFrame* decidingFrame_ = nullptr;
    // Tells a delegate's subscription that outlives this view that there is nothing left to clear.
    std::shared_ptr<WebView*> self_ = std::make_shared<WebView*>(this);
};

}  // namespace platform::ui
