#include <optional>
#include <string>

#include "BuildSettings.h"
#include "common/TavrineCommon.h"
#include "game/PageAddress.h"
#include "game/TavrineViewController.h"
#include "net/TavrineCookieManager.h"
#include "net/WebAccessUtil.h"
#include "platform/CookieStorage.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/WebOrigin.h"

namespace {

constexpr const char* kChargeRequestCommand = "http://tavrine/chargeRequest";
constexpr const char* kTransferResponseCommand = "http://tavrine/transferStartResponse";
constexpr const char* kTutorialStartPath = "/tutorial/story_start";
constexpr const char* kChargeTopPath = "/charge/top";
constexpr const char* kPlatformTopPages[] = {"mypage/showTop", "member/showTop"};
constexpr const char* kVsidCookie = "vsid";
constexpr const char* kStoryResultPath = "/story/result";
constexpr const char* kMyPagePath = "/mypage/top";

using platform::Text;

bool isInPageCommand(const std::string& url) {
    return Text::beginsWith(url, TavrineCommon::kLinkCommandPrefix) ||
           Text::beginsWith(url, kChargeRequestCommand) || Text::beginsWith(url, kTransferResponseCommand);
}

// Only documents of the game site or the platform server may give in-page commands; the sender is the
// document in the frame that navigates (see PageAddress::isCommandSenderOnSiteOf).
bool isCommandSenderTrusted(const TavrineViewController& screen, const platform::ui::WebView& webView) {
    return PageAddress::isCommandSenderOnSiteOf(webView, screen.siteUrl(), screen.tvxPfUrl());
}

// The platform server's session cookie comes back from the user record when the storage has lost it. The
// cookie belongs to the platform server's host, so it goes with the requests of the start page.
void restoreVsidCookieIfMissing(const TavrineViewController& screen) {
    TavrineCookieManager& manager = TavrineCookieManager::sharedManager();
    auto* storage = platform::current().cookieStorage;
    if (!storage || manager.isVsidAvailable())
        return;
    storage->setAcceptPolicy(platform::CookieStorage::AcceptPolicy::Always);
    const auto value = manager.getVsid();
    const auto startPage = platform::WebOrigin::of(screen.startPageUrl());
    if (!value || !startPage)
        return;
    platform::Cookie cookie;
    cookie.name = kVsidCookie;
    cookie.value = *value;
    cookie.domain = startPage->host;
    storage->setCookie(cookie);
}

// With reminders enabled in the settings and by the player, a page whose decoded query holds parameters
// schedules the stamina reminder, below "/story/result" the story-ending reminder and below "/mypage/top"
// the birthday reminder. An address whose escapes do not decode gives no parameters.
void scheduleRemindersOfPage(TavrineViewController& screen, const std::string& url) {
    if (screen.localPushSetting() != std::string("1") || screen.getLocalNotificationOnOff() != "1")
        return;
    const auto decoded = Text::removingPercentEncoding(url);
    const StringDictionary params = decoded ? WebAccessUtil::parseURL(*decoded) : StringDictionary{};
    if (params.empty())
        return;
    screen.setStaminaRecoveryNotice(params);
    if (Text::beginsWith(url, screen.siteUrl() + kStoryResultPath))
        screen.setEndClearNotice(params);
    if (Text::beginsWith(url, screen.siteUrl() + kMyPagePath))
        screen.setBirthdayNotice(params);
}

// The answer: NO for a link command handled here and, outside transfer mode, for the transfer start page.
bool answerForLoad(TavrineViewController& screen, const std::string& url) {
    if (Text::beginsWith(url, TavrineCommon::kLinkCommandPrefix) && !screen.setLinkKeyAction(url))
        return false;
    if (screen.transfer())
        return true;
    return !Text::beginsWith(url, screen.transferStartPageUrl());
}

}  // namespace

// The decision runs every step in order on the standardized address; a load requested by a step replaces
// the one being decided. The in-page commands act only for documents of the game's own two servers, in
// the frame that navigates, so a page or frame from anywhere else that navigates to a command is refused
// and changes nothing.
bool TavrineViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::ui::WebView& webView, const platform::UrlRequest& request,
    platform::NavigationType navigationType) {
    const std::string url = PageAddress::standardized(request.url);
    if (isInPageCommand(url) && !isCommandSenderTrusted(*this, webView))
        return false;
    if (Text::beginsWith(url, handOver_.siteUrl) || Text::beginsWith(url, handOver_.tvxPfUrl))
        checkBgm(url);
    restoreVsidCookieIfMissing(*this);
    saveVsid();
    if (Text::beginsWith(url, handOver_.siteUrl + kTutorialStartPath))
        setEventRevenue(BuildSettings::kInstallAttributionTutorialEventToken, 0);
    // The purchase overlay blocks touches until the purchase flow removes it.
    if (navigationType == platform::NavigationType::FormSubmitted && Text::contains(url, kChargeTopPath))
        showPurchaseOverlay();
    if (Text::beginsWith(url, kChargeRequestCommand))
        chargeRequest(url);
    if (Text::beginsWith(url, kTransferResponseCommand))
        handleTransferAnswer(url);
    for (const char* page : kPlatformTopPages)
        if (url == handOver_.tvxPfUrl + page)
            moveSiteTop();
    scheduleRemindersOfPage(*this, url);
    return answerForLoad(*this, url);
}
