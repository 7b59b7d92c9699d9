#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "platform/Platform.h"
#include "platform/ui/InterfaceFile.h"

namespace platform::ui {

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(const Rect& frame) : View(frame) {
    auto scroll = std::make_unique<PageScrollView>(*this);
    scroll->setFrame(bounds());
    scroll->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    scrollView_ = &add(std::move(scroll));
    // The scroll view can also be reached as a plain ScrollView among the subviews; its changes then
    // reach the engine through this observation.
    scrollObserver_ = scrollView_->observeChanges([this](View&, ViewChange change) {
        if (change == ViewChange::Content)
            pushScrollState();
    });
    makeBackend();
}

WebView::~WebView() {
    *self_ = nullptr;
    scrollObserver_.reset();
    if (backend_)
        backend_->setDelegate(nullptr);
    backend_.reset();
}

void WebView::registerInterfaceClass() {
    InterfaceFile::registerViewClass(kClassName, [] { return std::make_unique<WebView>(); }, {});
}

void WebView::makeBackend() {
    WebViewFactory* factory = platform::current().webViewFactory;
    if (!factory)
        return;
    backend_ = factory->makeWebView();
    if (!backend_)
        return;
    backend_->setDelegate(this);
    pushScrollState();
}

Subscription WebView::setDelegate(WebViewDelegate& delegate) {
    delegate_ = &delegate;
    std::weak_ptr<WebView*> self = self_;
    WebViewDelegate* given = &delegate;
    return Subscription([self, given] {
        const auto alive = self.lock();
        if (alive && *alive && (*alive)->delegate_ == given)
            (*alive)->delegate_ = nullptr;
    });
}

void WebView::loadRequest(const UrlRequest& request) {
    if (backend_)
        backend_->loadRequest(request);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    if (backend_)
        backend_->loadHTMLString(html, baseUrl);
}

void WebView::reload() {
    if (backend_)
        backend_->reload();
}

void WebView::goBack() {
    if (backend_)
        backend_->goBack();
}

bool WebView::canGoBack() const {
    return backend_ && backend_->canGoBack();
}

void WebView::stopLoading() {
    if (backend_)
        backend_->stopLoading();
}

bool WebView::isLoading() const {
    return backend_ && backend_->isLoading();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return backend_ ? backend_->stringByEvaluatingJavaScript(script) : std::string();
}

std::string WebView::committedUrl() const {
    return backend_ ? backend_->committedUrl() : std::string();
}

WebView::PageScrollView& WebView::scrollView() {
    return *scrollView_;
}

void WebView::describe(nlohmann::json& out) const {
    if (const std::string url = committedUrl(); !url.empty())
        out["url"] = url;
}

void WebView::pushScrollState() {
    if (!backend_ || !scrollView_)
        return;
    const Point offset = scrollView_->contentOffset();
    backend_->setContentOffset(offset.x, offset.y);
    backend_->setBounces(scrollView_->bounces());
}

void WebView::PageScrollView::setContentOffset(Point offset, bool animated) {
    const bool unchanged = offset == contentOffset();
    ScrollView::setContentOffset(offset, animated);
    if (unchanged && owner_.backend_)
        owner_.backend_->setContentOffset(offset.x, offset.y);
}

void WebView::PageScrollView::setBounces(bool bounces) {
    const bool unchanged = bounces == this->bounces();
    ScrollView::setBounces(bounces);
    if (unchanged && owner_.backend_)
        owner_.backend_->setBounces(bounces);
}

// The engine's calls go on to the delegate of the moment. A delegate may release this view from inside
// its callback (a screen that dismisses itself), so nothing of the view is touched after the call.
bool WebView::webViewShouldStartLoad(const UrlRequest& request, NavigationType type,
                                     const NavigationFrame& frame) {
    if (!delegate_)
        return true;
    // A decision may ask for a load whose decision runs inside this one; each sees its own frame. The
    // view may be gone when the delegate returns, so the frame is put back only while it lives.
    const NavigationFrame* outer = std::exchange(decidingFrame_, &frame);
    const std::weak_ptr<WebView*> self = self_;
    const bool answer = delegate_->webViewShouldStartLoadWithRequestNavigationType(*this, request, type);
    if (const auto alive = self.lock(); alive && *alive)
        decidingFrame_ = outer;
    return answer;
}

void WebView::webViewDidStartLoad() {
    if (delegate_)
        delegate_->webViewDidStartLoad(*this);
}

void WebView::webViewDidFinishLoad() {
    if (delegate_)
        delegate_->webViewDidFinishLoad(*this);
}

void WebView::webViewDidFailLoad(const WebError& error) {
    if (delegate_)
        delegate_->webViewDidFailLoadWithError(*this, error);
}

}  // namespace platform::ui
