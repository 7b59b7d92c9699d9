#include <string>

#include "common/UserDefaultsKeys.h"
#include "game/TavrineViewController.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"

namespace {

// Scripts run in the page.
constexpr const char* kDocumentUrlScript = "document.URL";
constexpr const char* kTouchCalloutOffScript = "document.documentElement.style.webkitTouchCallout = 'none';";

// The alert of a failed page load.
constexpr const char* kNetworkErrorTitle = "通信エラー";
constexpr const char* kNetworkErrorMessage =
    "通信エラーが発生しました。\n電波の良い場所で再度お試しください。";
constexpr const char* kNetworkErrorButton = "OK";

// Errors of the engine itself, cancelled loads and the in-page commands of the pseudo-host end quietly.
// A host that cannot be found is a network failure like any other unless it is the pseudo-host, so a
// player whose name lookup fails is told so and can try again.
bool isIgnoredLoadError(const platform::WebError& error) {
    if (error.domain != platform::UrlError::kDomain || error.code == platform::UrlError::Cancelled)
        return true;
    return error.code == platform::UrlError::CannotFindHost &&
           platform::classifyWebViewUrl(error.failingUrl) == platform::WebViewUrlKind::PseudoHost;
}

}  // namespace

// The native requests that a finished load starts.
struct TavrineViewController::PageLoadSteps {
    static void requestAdIdIfDue(TavrineViewController& screen, const std::string& url);
    static void requestDeviceTokenIfDue(TavrineViewController& screen, const std::string& url);
    static void requestProblemReportIfDue(TavrineViewController& screen);
};

void TavrineViewController::webViewDidStartLoad(platform::ui::WebView& webView) {
    showActivityIndicator();
}

void TavrineViewController::showActivityIndicator() {
    if (outlets_.barLockView)
        outlets_.barLockView->setAlpha(0.5);
    if (outlets_.indicatorView) {
        outlets_.indicatorView->setAlpha(1);
        outlets_.indicatorView->startAnimating();
    }
    setNetworkActivityIndicatorVisible(true);
}

// Outside transfer mode the lock and the spinner stay until the footer has been set for the new page.
void TavrineViewController::hideActivityIndicator() {
    if (handOver_.transfer) {
        if (outlets_.barLockView)
            outlets_.barLockView->setAlpha(0);
        if (outlets_.indicatorView) {
            outlets_.indicatorView->setAlpha(0);
            outlets_.indicatorView->stopAnimating();
        }
    }
    setNetworkActivityIndicatorVisible(false);
}

void TavrineViewController::finishLoadSetting() {
    hideActivityIndicator();
    if (outlets_.webView)
        outlets_.webView->scrollView().setContentOffset({0, 0}, false);
}

// At most one native request goes out per finished load: each step runs only while nothing is in flight
// and marks the request as in flight before it sends.
void TavrineViewController::webViewDidFinishLoad(platform::ui::WebView& webView) {
    const std::string url = webView.stringByEvaluatingJavaScriptFromString(kDocumentUrlScript);
    if (!music_.bgmChange.empty())
        changeBGM(music_.bgmChange, false);
    finishLoadSetting();
    if (outlets_.webView)
        outlets_.webView->stringByEvaluatingJavaScriptFromString(kTouchCalloutOffScript);
    PageLoadSteps::requestAdIdIfDue(*this, url);
    PageLoadSteps::requestDeviceTokenIfDue(*this, url);
    if (!handOver_.transfer)
        footerSetting(url);
    PageLoadSteps::requestProblemReportIfDue(*this);
}

void TavrineViewController::PageLoadSteps::requestAdIdIfDue(TavrineViewController& screen,
                                                            const std::string& url) {
    if (!platform::Text::beginsWith(url, screen.handOver_.siteUrl) || screen.native_.connected)
        return;
    if (platform::current().userDefaults->objectForKey(UserDefaultsKeys::kRegistAdId))
        return;
    screen.native_.connected = true;
    screen.postRegistAdId();
}

void TavrineViewController::PageLoadSteps::requestDeviceTokenIfDue(TavrineViewController& screen,
                                                                   const std::string& url) {
    if (!platform::Text::beginsWith(url, screen.handOver_.siteUrl) || screen.native_.connected)
        return;
    if (!screen.isDeviceTokenRequest() && !screen.isForceDeviceTokenRequest())
        return;
    screen.native_.connected = true;
    screen.native_.requestCount = 0;
    screen.postDeviceToken();
}

// The flag goes back to "0" before the report is sent, so one request of the platform server gets one
// report.
void TavrineViewController::PageLoadSteps::requestProblemReportIfDue(TavrineViewController& screen) {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    if (defaults.stringForKey(UserDefaultsKeys::kLogFlag) != std::string("1") || screen.native_.connected)
        return;
    screen.native_.connected = true;
    defaults.setString(UserDefaultsKeys::kLogFlag, "0");
    defaults.synchronize();
    screen.postProblemReport();
}

void TavrineViewController::webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                                        const platform::WebError& error) {
    setNetworkActivityIndicatorVisible(false);
    if (isPopupClosePending())
        return;
    if (isIgnoredLoadError(error)) {
        finishLoadSetting();
        return;
    }
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kNetworkErrorTitle, kNetworkErrorMessage,
                                                           tapConnectitonErrorAlert(), kNetworkErrorButton);
}

// The alert's button (reloadAfterConnectionError) reloads the page that failed.
CustomAlert::TapButton TavrineViewController::tapConnectitonErrorAlert() {
    return guarded([this](CustomAlert&, int) {
        if (outlets_.webView)
            outlets_.webView->reload();
    });
}
