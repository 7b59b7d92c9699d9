/*
 * Shows a notice page in a web view and runs the link commands that the page sends. Each
 * appearance asks for the page of the current popup id; a link can then open an address outside or
 * fill a second layer that has its own web view and close button. Both layers close through the
 * same animation, each with its own flag against a second tap, and are restored to full size when
 * it ends. Which layer shows decides how navigations are handled and where the shared loading
 * indicator stands.
 */
#include "game/PopupViewController.h"

#include "app/AppDelegate.h"
#include "common/CustomAlert.h"
#include "common/TavrineCommon.h"
#include "game/PageAddress.h"
#include "platform/ApplicationHost.h"
#include "platform/Platform.h"
#include "platform/ProgressOverlay.h"
#include "platform/Text.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using platform::ui::Rect;
using platform::ui::Transform;
using platform::ui::View;

namespace {

constexpr const char* kTouchCalloutOffScript = "document.documentElement.style.webkitTouchCallout = 'none';";
constexpr double kIndicatorSize = 37;

// An outlet that the interface file does not supply is null and is skipped, so the layout code can
// place views without testing each one.
void place(View* view, const Rect& frame) {
    if (view)
        view->setFrame(frame);
}

void noBounces(platform::ui::WebView* webView) {
    if (!webView)
        return;
    // The scrolling part is looked for among the web view's direct subviews only; a scroll view
    // nested deeper keeps its bouncing.
    for (const auto& subview : webView->subviews()) {
        if (auto* scroll = dynamic_cast<platform::ui::ScrollView*>(subview.get())) {
            scroll->setBounces(false);
            scroll->setBouncesZoom(false);
        }
    }
}

platform::UrlRequest getRequest(const std::string& url) {
    platform::UrlRequest request;
    request.url = url;
    return request;
}

}  // namespace

PopupViewController::PopupViewController() : platform::ui::ViewController(kInterfaceName) {}

// The web views live in the view tree that the base class releases later; they forget this delegate now.
PopupViewController::~PopupViewController() {
    popupWebViewDelegate_.reset();
    newPopupWebViewDelegate_.reset();
}

bool PopupViewController::isShown() const {
    // The loaded test comes first, so view() is called only when a view is there. The cast is
    // needed because view() is not a const operation.
    return isViewLoaded() && const_cast<PopupViewController*>(this)->view().superview();
}

std::string PopupViewController::idText(const nlohmann::json& id) {
    // dump() would put quotes around a text id, so a string is taken as it is. The number 12 and
    // the text "12" both give 12.
    return id.is_string() ? id.get<std::string>() : id.dump();
}

void PopupViewController::loadView() {
    // Registered before the base class loads the view, so that the class is known by the time the
    // interface is read.
    platform::ui::WebView::registerInterfaceClass();
    ViewController::loadView();
}

void PopupViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    findOutlets();
    bindAction("tapCloseButton", guarded([this] { tapCloseButton(); }));
    bindAction("tapnewPopupCloseButton", guarded([this] { tapnewPopupCloseButton(); }));
    if (auto* host = platform::current().applicationHost)
        host->setStatusBarHidden(false);
    if (auto* window = platform::ui::Window::keyWindow())
        window->setStatusBarHidden(false);
    noBounces(outlets_.popupWebView);
    noBounces(outlets_.newPopupWebView);
    // The order matters: the outlets are already found, and both placeViews and the
    // newPopupAlphaSetting call below read the layout computed here. That last call hides the
    // second layer and marks it as not shown.
    computeLayout();
    placeViews();
    if (outlets_.popupImageView)
        outlets_.popupImageView->setCornerRadius(10);
    if (outlets_.newPopupBackImageView)
        outlets_.newPopupBackImageView->setBackgroundColor(platform::ui::Color::clear());
    newPopupAlphaSetting(0, true);
}

void PopupViewController::findOutlets() {
    using platform::ui::ImageView;
    outlets_.popupBackImageView = outlet<ImageView>("popupBackImageView");
    outlets_.popupBaseView = outlet<View>("popupBaseView");
    outlets_.popupImageView = outlet<ImageView>("popupImageView");
    outlets_.popupWebView = outlet<platform::ui::WebView>("popupWebView");
    outlets_.closeButton = outlet<platform::ui::Button>("closeButton");
    outlets_.newPopupBackImageView = outlet<ImageView>("newPopupBackImageView");
    outlets_.newPopupBaseView = outlet<View>("newPopupBaseView");
    outlets_.newPopupImageView = outlet<ImageView>("newPopupImageView");
    outlets_.newPopupWebView = outlet<platform::ui::WebView>("newPopupWebView");
    outlets_.newPopupCloseButton = outlet<platform::ui::Button>("newPopupCloseButton");
    outlets_.indicatorView = outlet<platform::ui::ActivityIndicatorView>("indicatorView");
    // The interface file makes the popup the delegate of both of its web views.
    if (outlets_.popupWebView)
        popupWebViewDelegate_ = outlets_.popupWebView->setDelegate(*this);
    if (outlets_.newPopupWebView)
        newPopupWebViewDelegate_ = outlets_.newPopupWebView->setDelegate(*this);
}

void PopupViewController::computeLayout() {
    const auto& profile = platform::current().deviceProfile;
    // Without a key window the frame is taken as the screen less the status bar.
    Rect frame{0, 0, profile.screenSize.width,
               profile.screenSize.height - platform::DeviceProfile::kStatusBarHeight};
    if (const auto* window = platform::ui::Window::keyWindow())
        frame = window->applicationFrame();
    // From system version 7 on the base views start 20 points down; before it they start at 0 and
    // the indicator is moved up by 20 instead.
    const bool modern = profile.systemVersionValue() >= 7;
    Layout& l = layout_;
    l.width = frame.width;
    l.height = frame.height;
    l.tablet = profile.idiom == platform::DeviceIdiom::Tablet;
    // On a phone only the frame heights 548 and 528 push the popup down, by 30; the other phone
    // heights leave it at 0.
    l.popupTop = l.tablet ? 164 : (l.height == 548 || l.height == 528 ? 30 : 0);
    l.topInset = modern ? 20 : 0;
    // For a phone frame of height 548 this is 30 + 218 = 248 from version 7 on and 228 before it.
    // The full-size position in the next line is 274 or 254.
    l.indicatorTop = l.popupTop + (l.tablet ? 266 : 218) - (modern ? 0 : 20);
    l.fullIndicatorTop = l.height * 0.5 - (modern ? 0 : 20);
    // The height taken off is the top margin plus the close button: 25 + 51 = 76 on a tablet, 17 +
    // 34 = 51 on a phone. newPopupSizeSetting uses the same numbers, so they must change together.
    l.fullWebHeight = l.height - (l.tablet ? 76 : 51);
}

void PopupViewController::placeViews() {
    const Layout& l = layout_;
    // The root view has a fixed size for each device kind, whatever the window's frame is; the
    // popup's own parts are placed by the computed layout.
    const double w = l.tablet ? 1536 : 320;
    const double h = l.tablet ? 2048 : 568;
    view().setFrame({0, 0, w, h});
    view().setBackgroundColor(platform::ui::Color::clear());
    if (auto* back = outlets_.popupBackImageView) {
        back->setFrame({0, l.topInset, w, h});
        back->setBackgroundColor(platform::ui::Color::gray());
        back->setAlpha(0.5);
    }
    place(outlets_.popupBaseView, {0, l.topInset, l.width, l.height});
    if (l.tablet) {
        // Centres the 400 wide panel: a width of 768 leaves 184 on each side. Page and button fill
        // the panel from 25 down, since 25 + 456 = 481 and 481 + 51 = 532.
        const double left = (l.width - 400) * 0.5;
        place(outlets_.popupImageView, {left, l.popupTop, 400, 532});
        place(outlets_.popupWebView, {left, l.popupTop + 25, 400, 456});
        place(outlets_.closeButton, {left + 129, l.popupTop + 481, 141, 51});
    } else {
        place(outlets_.popupImageView, {26, l.popupTop + 40, 267, 355});
        place(outlets_.popupWebView, {26, l.popupTop + 57, 267, 304});
        place(outlets_.closeButton, {112, l.popupTop + 361, 94, 34});
    }
    place(outlets_.indicatorView,
          {(l.width - kIndicatorSize) * 0.5, l.indicatorTop, kIndicatorSize, kIndicatorSize});
}

// Every appearance is one popup of the sequence: its page is asked for with the popup's id.
void PopupViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The delegate's request flag is cleared at each appearance, even when there is no web view to
    // load a page into.
    if (AppDelegate* delegate = AppDelegate::sharedDelegate())
        delegate->setPopupRequest(false);
    loadPopupPage();
}

void PopupViewController::loadPopupPage() {
    if (!outlets_.popupWebView)
        return;
    platform::UrlRequest request;
    request.url = tvxPfUrl_ + kPopupDisplayPath;
    request.method = "POST";
    // The id is read at the time of loading, so a new popupId_ has to be set before the view
    // appears again.
    request.body = "pop_up_id=" + idText(popupId_);
    outlets_.popupWebView->loadRequest(request);
}

// A close tap while the popup is already closing changes nothing: the sequence moves on once, when the
// closed popup's view has gone.
void PopupViewController::tapCloseButton() {
    // popupOpen_ is set only if this tap really started a close; with no base view nothing is
    // closed and the flag stays as it was.
    if (closeLayer(outlets_.popupBaseView, outlets_.popupWebView, closing_,
                   guarded([this](bool) { endCloseAnimation(); })))
        popupOpen_ = true;
}

void PopupViewController::tapnewPopupCloseButton() {
    // The result is not needed here: closing the second layer returns to the popup beneath the
    // link and does not touch popupOpen_.
    closeLayer(outlets_.newPopupBaseView, outlets_.newPopupWebView, closingNewPopup_,
               guarded([this](bool) { endNewPopupCloseAnimation(); }));
}

// Scales the layer to nothing over the close animation and blanks its page at once; false when the layer
// is closing already.
bool PopupViewController::closeLayer(View* base, platform::ui::WebView* page, bool& closing,
                                     std::function<void(bool)> ended) {
    if (closing || !base)
        return false;
    // Set before the animation starts, because the end block clears it. Set afterwards, an end
    // block that ran at once would leave the layer marked as closing, and later taps would do
    // nothing.
    closing = true;
    View::animate(
        kCloseAnimationDuration, [base] { base->setTransform(Transform::scale(0, 0)); }, std::move(ended));
    if (page)
        page->loadRequest(getRequest("about:blank"));
    return true;
}

// The removal makes the platform lay the game screen out again, which moves the sequence on.
void PopupViewController::endCloseAnimation() {
    // The view goes first and gets its size back after that, so the popup does not flash up at
    // full size. Without the identity transform the same view would still be scaled to nothing at
    // its next appearance.
    view().removeFromSuperview();
    if (outlets_.popupBaseView)
        outlets_.popupBaseView->setTransform(Transform::identity());
    closing_ = false;
}

void PopupViewController::endNewPopupCloseAnimation() {
    // Hidden before the scale is undone, for the same reason as in endCloseAnimation. Until this
    // runs newPopupShown_ stays true, so link commands are not acted on while the layer closes.
    newPopupAlphaSetting(0, true);
    if (outlets_.newPopupBaseView)
        outlets_.newPopupBaseView->setTransform(Transform::identity());
    closingNewPopup_ = false;
}

// ---------------------------------------------------------------------------------------------------
// The web views.

void PopupViewController::webViewDidStartLoad(platform::ui::WebView&) {
    // One indicator serves both web views, so the latest start or finish of either decides whether
    // it is seen.
    if (auto* indicator = outlets_.indicatorView) {
        indicator->setAlpha(1);
        indicator->startAnimating();
    }
}

void PopupViewController::webViewDidFinishLoad(platform::ui::WebView&) {
    if (auto* indicator = outlets_.indicatorView) {
        indicator->stopAnimating();
        indicator->setAlpha(0);
    }
    // The style belongs to the document and is lost with the next page, so it is set after every
    // load. The web view that did not load merely gets the same value again.
    for (auto* webView : {outlets_.popupWebView, outlets_.newPopupWebView})
        if (webView)
            webView->stringByEvaluatingJavaScriptFromString(kTouchCalloutOffScript);
}

// Only a failure of the network leaves the player stuck with the mask and the alert; a cancelled load
// (the blank page of a close), the pseudo-host and addresses the web view cannot show at all (an in-page
// command let through) are no network failure.
void PopupViewController::webViewDidFailLoadWithError(platform::ui::WebView&,
                                                      const platform::WebError& error) {
    if (!isNetworkFailure(error))
        return;
    if (auto* overlay = platform::current().progressOverlay)
        overlay->show();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kLoadErrorTitle, kLoadErrorMessage, nullptr,
                                                           kLoadErrorButton);
}

bool PopupViewController::isNetworkFailure(const platform::WebError& error) {
    // Error codes have a meaning only within their domain, so the domain is tested before the code
    // is compared.
    if (error.domain != platform::UrlError::kDomain)
        return false;
    switch (error.code) {
        case platform::UrlError::Cancelled:
        case platform::UrlError::CannotFindHost:
        case platform::UrlError::UnsupportedUrl:
            return false;
        default:
            break;
    }
    // An error that names no address still counts as a network failure; one that does counts only
    // for a web address.
    const auto scheme = platform::ApplicationHost::schemeOf(error.failingUrl);
    return error.failingUrl.empty() || scheme == "http" || scheme == "https";
}

// While the second layer shows, every link loads as it is. Otherwise the link commands of the popup's
// page open an address outside or fill the second layer; the other commands are let through untouched.
// Commands count only from documents of the game's own servers, in the frame that navigates.
bool PopupViewController::webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView& webView,
                                                                          const platform::UrlRequest& request,
                                                                          platform::NavigationType) {
    const std::string url = PageAddress::standardized(request.url);
    if (newPopupShown_)
        return true;
    if (!platform::Text::beginsWith(url, TavrineCommon::kLinkCommandPrefix))
        return true;
    const std::string command = platform::Text::removingAll(url, TavrineCommon::kLinkCommandPrefix);
    const int code = TavrineCommon::checkLinkKey(command);
    // Only the codes handled in the switch below need the sender check. A code added there must be
    // added here too, or it would run for a document of any site.
    const bool acted = code == TavrineCommon::LinkActionUrl ||
                       code == TavrineCommon::LinkActionNewWebviewUrl ||
                       code == TavrineCommon::LinkActionNewFullscreenWebviewUrl;
    // A command from another site is neither carried out nor loaded; returning false ends the
    // navigation.
    if (acted && !isCommandSenderTrusted(webView))
        return false;
    switch (code) {
        // The handled commands return false because their address goes elsewhere: the web view
        // that sent the command must keep its page.
        case TavrineCommon::LinkActionNewWebviewUrl:
            openInSecondLayer(TavrineCommon::getLinkKeyValue(command, "new_webview_url"), false);
            return false;
        case TavrineCommon::LinkActionNewFullscreenWebviewUrl:
            openInSecondLayer(TavrineCommon::getLinkKeyValue(command, "new_fullscreen_webview_url"), true);
            return false;
        case TavrineCommon::LinkActionUrl:
            if (auto* host = platform::current().applicationHost)
                host->openURL(TavrineCommon::getLinkKeyValue(command, "url"));
            return false;
        default:
            return true;
    }
}

bool PopupViewController::isCommandSenderTrusted(const platform::ui::WebView& webView) const {
    // The two accepted sites are the server that the popup page is requested from and the
    // application delegate's site.
    const std::string siteUrl = AppDelegate::sharedDelegate() ? AppDelegate::sharedDelegate()->siteUrl() : "";
    return PageAddress::isCommandSenderOnSiteOf(webView, tvxPfUrl_, siteUrl);
}

void PopupViewController::openInSecondLayer(const std::string& url, bool full) {
    if (outlets_.newPopupWebView)
        outlets_.newPopupWebView->loadRequest(getRequest(url));
    // Sized while still hidden, so the layer does not show with the frames of its last use.
    newPopupSizeSetting(full);
    newPopupAlphaSetting(1, full);
}

// ---------------------------------------------------------------------------------------------------
// The second layer.

void PopupViewController::newPopupSizeSetting(bool full) {
    const Layout& l = layout_;
    place(outlets_.newPopupBackImageView, {0, l.topInset, l.width, l.height});
    place(outlets_.newPopupBaseView, {0, l.topInset, l.width, l.height});
    // Used by the tablet's small form only; the phone's small form has fixed positions.
    const double left = (l.width - 400) * 0.5;
    if (full) {
        place(outlets_.newPopupImageView, {0, 0, l.width, l.height});
        // In the full form the button sits right under the page and ends at the frame's lower
        // edge. For a phone height of 548 the page is 497 high from 17, and the button runs from
        // 514 to 548.
        place(outlets_.newPopupWebView, {0, l.tablet ? 25.0 : 17.0, l.width, l.fullWebHeight});
        place(outlets_.newPopupCloseButton, l.tablet
                                                ? Rect{(l.width - 141) * 0.5, l.fullWebHeight + 25, 141, 51}
                                                : Rect{112, l.fullWebHeight + 17, 94, 34});
    } else if (l.tablet) {
        // The small form repeats the popup's own frames from placeViews, so the layer covers the
        // same area; a change to one belongs in the other.
        place(outlets_.newPopupImageView, {left, l.popupTop, 400, 532});
        place(outlets_.newPopupWebView, {left, l.popupTop + 25, 400, 456});
        place(outlets_.newPopupCloseButton, {left + 129, l.popupTop + 481, 141, 51});
    } else {
        place(outlets_.newPopupImageView, {26, l.popupTop + 40, 267, 355});
        place(outlets_.newPopupWebView, {26, l.popupTop + 57, 267, 304});
        place(outlets_.newPopupCloseButton, {112, l.popupTop + 361, 94, 34});
    }
    if (outlets_.newPopupImageView)
        outlets_.newPopupImageView->setCornerRadius(10);
}

void PopupViewController::newPopupAlphaSetting(float alpha, bool full) {
    for (View* view :
         {static_cast<View*>(outlets_.newPopupBackImageView), outlets_.newPopupBaseView,
          static_cast<View*>(outlets_.newPopupImageView), static_cast<View*>(outlets_.newPopupWebView),
          static_cast<View*>(outlets_.newPopupCloseButton)})
        if (view)
            view->setAlpha(alpha);
    // Exactly 1 means shown. The flag also switches
    // webViewShouldStartLoadWithRequestNavigationType to letting every link load, so any other
    // alpha leaves the link commands active.
    newPopupShown_ = alpha == 1;
    const Layout& l = layout_;
    // The full form counts only while the layer shows. Hiding it with full set to true, as
    // viewDidLoad and the close do, therefore puts the indicator back at the popup's position.
    const double top = newPopupShown_ && full ? l.fullIndicatorTop : l.indicatorTop;
    place(outlets_.indicatorView, {(l.width - kIndicatorSize) * 0.5, top, kIndicatorSize, kIndicatorSize});
}
