/*
 * Runs the app's life cycle from the platform host's callbacks. Launch picks the server addresses
 * and then either waits for a session check or goes straight to the download screen, which is
 * built in a new window. The "SessionCheck" notification resumes a waiting launch, chooses the
 * start or popup request by the member's status and then shows that same screen. Activation clears
 * notifications and, after a return to the foreground, sends requests and tracking events.
 * Process-wide flags link these steps, so launch has to run before the addresses are used. Push
 * callbacks are handed on to PushNotification.
 */
#include "app/AppDelegate.h"

#include <optional>
#include <utility>

#include "BuildSettings.h"
#include "common/CustomAlert.h"
#include "common/NotificationNames.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "media/AudioPlayer.h"
#include "net/CoreDataManager.h"
#include "net/DeviceIdUtil.h"
#include "net/TavrineCookieManager.h"
#include "net/UserRecordNames.h"
#include "net/WebAccessUtil.h"
#include "platform/Bundle.h"
#include "platform/CookieStorage.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/TrackingServices.h"
#include "platform/UserDefaults.h"
#include "platform/WebEngine.h"
#include "platform/ui/Window.h"
#include "title/AppVersionChecker.h"
#include "title/MaterialDLViewController.h"

namespace {

// The statuses are compared as text, so a missing or differently written zero does not match.
constexpr const char* kAllStatusZero = "0";
constexpr int kAllNotificationTypes = platform::RemoteNotificationTypeBadge |
                                      platform::RemoteNotificationTypeSound |
                                      platform::RemoteNotificationTypeAlert;
// From this system version on, remote notifications go through the user-notification settings.
constexpr double kUserNotificationSettingsVersion = 8.0;
constexpr int kInstallAttributionLogLevel = 3;

// Both addresses are replaced together, so an override cannot mix one overridden address with one
// from the build settings.
struct BaseUrls {
    std::string tvxPfUrl;
    std::string siteUrl;
};

// The flags live for the process, not for one delegate: the launch happens once per process.
struct ProgramFlags {
    // Set at launch when a cookie or guest id exists and cleared by checkMemberStatus. While it is
    // set, becoming active sends neither the popup nor the start request.
    bool sessionCheckPending = false;
    // Starts true so that the first activation after launch counts as a return to the foreground.
    bool returnedToForeground = true;
    // Without a value, launch takes the addresses from BuildSettings.
    std::optional<BaseUrls> baseUrls;
};

// constinit makes the build fail if the slot ever needs run-time initialisation, so its use cannot
// depend on the order of static initialisers.
constinit platform::ProgramSlot<ProgramFlags> programFlagsSlot;

ProgramFlags& programFlags() {
    return programFlagsSlot.get();
}

// Returns a reference to the pointer itself, so the constructor and destructor can assign through
// it.
AppDelegate*& sharedDelegatePointer() {
    static AppDelegate* shared = nullptr;
    return shared;
}

platform::ApplicationHost* host() {
    return platform::current().applicationHost;
}

}  // namespace

// The delegate built last becomes the shared one, even while an earlier one still lives.
AppDelegate::AppDelegate() {
    sharedDelegatePointer() = this;
}

AppDelegate::~AppDelegate() {
    // With delegates A and then B built, destroying A must leave the pointer at B; only the
    // registered delegate clears it.
    if (sharedDelegatePointer() == this)
        sharedDelegatePointer() = nullptr;
}

AppDelegate* AppDelegate::sharedDelegate() {
    return sharedDelegatePointer();
}

// The subscription is kept in a member, which ties its lifetime to this delegate.
void AppDelegate::attachToHost(platform::ApplicationHost& applicationHost) {
    hostSubscription_ = applicationHost.setDelegate(*this);
}

// Without a host the delegate is still built and returned, just not attached. The caller owns it
// and has to keep it alive, since the shared pointer does not own it.
std::unique_ptr<AppDelegate> AppDelegate::applicationMain() {
    auto delegate = std::make_unique<AppDelegate>();
    if (auto* applicationHost = host())
        delegate->attachToHost(*applicationHost);
    return delegate;
}

// Launch copies the addresses into the delegate, so an override has to come before launch; a later
// one does not change addresses already copied.
void AppDelegate::overrideBaseUrls(std::string tvxPfUrl, std::string siteUrl) {
    programFlags().baseUrls = BaseUrls{std::move(tvxPfUrl), std::move(siteUrl)};
}

bool AppDelegate::sessionCheckPending() {
    return programFlags().sessionCheckPending;
}

bool AppDelegate::returnedToForeground() {
    return programFlags().returnedToForeground;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const platform::LaunchOptions& options) {
    appId_ = BuildSettings::kAppId;
    const auto& overridden = programFlags().baseUrls;
    tvxPfUrl_ = overridden ? overridden->tvxPfUrl : BuildSettings::kPlatformBaseUrl;
    siteUrl_ = overridden ? overridden->siteUrl : BuildSettings::kSiteBaseUrl;
    popupRequest_ = true;

    versionChecker_ = &AppVersionChecker::sharedInstance();
    versionChecker_->setDelegate(this);

    auto& cookieManager = TavrineCookieManager::sharedManager();
    // A start that was cut short between its cookies and its record is completed before anything reads
    // the record.
    cookieManager.completeInterruptedStart();
    // Only a present but empty id counts as holding none: an optional without a value compares
    // unequal to one that holds an empty string.
    const bool holdsGuestId = cookieManager.getGuestUid() != std::optional<std::string>("");
    if (cookieManager.isTavrineCookieAvailable() || holdsGuestId)
        programFlags().sessionCheckPending = true;

    // Registered before the request below goes out, so that a notification posted while it runs
    // already finds its observer.
    sessionCheckObserver_ = platform::current().notificationCenter->addObserver(
        NotificationNames::kSessionCheck, [this] { checkMemberStatus(); });

    // When a check is pending, the download screen waits for checkMemberStatus; otherwise it is
    // started here. Either way startDownloadView runs after the addresses are set, because it
    // copies them into the controller.
    if (programFlags().sessionCheckPending) {
        showDataLoadingView();
        TavrineCommon::postRequestSessionCheck(tvxPfUrl_, appId_, "0");
    } else {
        // isFirstRun also records the run, so it can be true once here and a second call would
        // already give false.
        if (isFirstRun())
            versionChecker_->checkAppVersion(tvxPfUrl_, appId_);
        startDownloadView();
    }

    startTrackingServices();
    showLaunchPush(options);
    registerUserAgent();
    registerForPush();
    return true;
}

// Can be called again: players from an earlier call are stopped before their pointers are
// replaced. On the first call the pointers are empty and the loop does nothing.
void AppDelegate::makeMusicPlayers() {
    for (const auto* player : {&apBaseBgm_, &apBattleBgm_, &apAlbumBgm_})
        if (*player)
            (*player)->audioStop(false, true);
    apBaseBgm_ =
        AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBaseBgm, AudioPlayer::kResourceType);
    apBattleBgm_ =
        AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBattleBgm, AudioPlayer::kResourceType);
    apAlbumBgm_ =
        AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kAlbumBgm, AudioPlayer::kResourceType);
}

// Both services are optional, and a platform without one simply skips it.
void AppDelegate::startTrackingServices() {
    const auto& services = platform::current();
    if (auto* adConversion = services.adConversion) {
        adConversion->configure(platform::AdConversionConfig{});
        adConversion->sendFirstTracking(BuildSettings::kAdConversionAccessCode, adCookieReturnUrl());
    }
    if (auto* attribution = services.installAttribution)
        attribution->start(
            {BuildSettings::kInstallAttributionAppToken, "production", kInstallAttributionLogLevel});
}

// Entries of another type are passed over: a launch never stops at a payload it cannot read.
void AppDelegate::showLaunchPush(const platform::LaunchOptions& options) {
    if (!options.remoteNotification || !options.remoteNotification->is_object())
        return;
    // Looks exactly one level down: {"aps":{"alert":"Hi"}} shows "Hi", while a top-level "alert"
    // text or an "alert" that is itself an object shows nothing. Several parts with a text alert
    // are each shown in turn.
    for (const auto& [key, part] : options.remoteNotification->items()) {
        if (!part.is_object())
            continue;
        const auto alert = part.find("alert");
        if (alert != part.end() && alert->is_string())
            showNotificationAlert(alert->get<std::string>());
    }
}

// The default agent is read before the registration, so that it holds no custom part of its own. The
// phone's web views read the "UserAgent" default by themselves; here the web engine is told as well,
// since that is how the web views of this program learn their agent.
void AppDelegate::registerUserAgent() {
    const std::string userAgent =
        WebAccessUtil::getDefaultUserAgentString() + WebAccessUtil::getCustomUserAgentString(appId_);
    platform::current().userDefaults->registerDefaults({{"UserAgent", userAgent}});
    if (auto* engine = platform::current().webEngine)
        engine->registerDefaultUserAgent(userAgent);
}

void AppDelegate::registerForPush() {
    auto* applicationHost = host();
    if (!applicationHost)
        return;
    // Here registration takes two steps: the settings are registered first, and
    // applicationDidRegisterUserNotificationSettings then asks for remote notifications. Older
    // systems ask directly.
    if (platform::current().deviceProfile.systemVersionValue() >= kUserNotificationSettingsVersion)
        applicationHost->registerUserNotificationSettings(kAllNotificationTypes);
    else
        applicationHost->registerForRemoteNotifications(kAllNotificationTypes);
}

// More than a query: it writes the first-run mark when it returns true. A cookie, a guest id or an
// existing mark each make it false, and then nothing is written.
bool AppDelegate::isFirstRun() {
    const auto& cookieManager = TavrineCookieManager::sharedManager();
    auto* defaults = platform::current().userDefaults;
    const bool firstRun = !cookieManager.isTavrineCookieAvailable() &&
                          cookieManager.getGuestUid() == std::optional<std::string>("") &&
                          !defaults->stringForKey(kHasFirstRunKey);
    // This test depends only on the key being present; the stored date is not compared.
    if (firstRun)
        defaults->setString(kHasFirstRunKey, TavrineCommon::getNowDate("0"));
    return firstRun;
}

// The launch goes on once: a further "SessionCheck" would replace the window and every screen in it.
void AppDelegate::checkMemberStatus() {
    if (!programFlags().sessionCheckPending)
        return;
    const auto sessionStatus = TavrineCommon::getSessionCheckStatus();
    const auto memberStatus = TavrineCommon::getMemberStatus();
    // Both statuses have to be "0" for the stored user to be forgotten; if either differs, record
    // and cookies stay and the popup request goes out instead.
    if (sessionStatus == kAllStatusZero && memberStatus == kAllStatusZero) {
        TavrineCommon::getRequestAppStart(tvxPfUrl_, appId_);
        deleteUserRecord();
        deleteEachCookie();
    } else {
        TavrineCommon::postRequestPopup(tvxPfUrl_, appId_);
    }
    // Cleared before the screen is built, so a further notification from here on returns at the
    // check at the top.
    programFlags().sessionCheckPending = false;
    startDownloadView();
}

// Removes the first row only. A failed or empty selection deletes nothing, but the store is saved
// all the same.
void AppDelegate::deleteUserRecord() {
    auto& store = CoreDataManager::getInstance(UserRecordNames::kModel);
    const auto rows = store.selectWhere(UserRecordNames::kEntity, std::nullopt);
    if (rows && !rows->empty())
        store.deleteRecord(rows->front());
    store.save();
}

// Empties the whole cookie storage, with no filter by name or domain.
void AppDelegate::deleteEachCookie() {
    auto* storage = platform::current().cookieStorage;
    for (const auto& cookie : storage->cookies())
        storage->deleteCookie(cookie);
}

// Replaces the window, and with it the screens the old one owns.
void AppDelegate::startDownloadView() {
    setWindow(std::make_unique<platform::ui::Window>());
    auto controller = std::make_unique<MaterialDLViewController>();
    controller->setAppId(appId_);
    controller->setTvxPfUrl(tvxPfUrl_);
    controller->setSiteUrl(siteUrl_);
    // Has to come before the move below, after which the local pointer is empty and the window
    // owns the controller.
    setMaterialDLViewController(controller.get());
    window_->setRootViewController(std::move(controller));
    window_->makeKeyAndVisible();
}

void AppDelegate::setWindow(std::unique_ptr<platform::ui::Window> window) {
    window_ = std::move(window);
}

// The weak reference tells whether the controller still lives, but it is typed to the base class,
// so the raw pointer supplies the concrete type. That pointer may dangle and must not be used
// without this check.
MaterialDLViewController* AppDelegate::materialDLViewController() const {
    return materialDLViewController_ ? materialDLViewControllerPointer_ : nullptr;
}

// Sets both members together so they refer to the same controller; null clears both.
void AppDelegate::setMaterialDLViewController(MaterialDLViewController* controller) {
    materialDLViewControllerPointer_ = controller;
    materialDLViewController_ =
        controller ? controller->weakRef() : platform::ui::WeakRef<platform::ui::ViewController>();
}

void AppDelegate::showDataLoadingView() {
    CustomAlert::showAlertMessage("", kDataLoadingMessage);
    // Taken right after showing, while the loading alert is the current one, so that
    // hideDataLoadingView can tell it from alerts shown later.
    if (!dataLoadingView_)
        dataLoadingView_ = CustomAlert::currentAlert();
}

// Only the loading alert goes: when another callback alert was shown after it, closing the current alert
// would dismiss that one and leave the button-less loading alert on screen for good.
void AppDelegate::hideDataLoadingView() {
    if (!dataLoadingView_)
        return;
    if (CustomAlert::currentAlert() == dataLoadingView_) {
        CustomAlert::closeAlert();
    } else if (const auto shown = dataLoadingView_->alertId()) {
        if (auto* alerts = platform::current().alertCenter)
            alerts->dismiss(*shown);
    }
    // Dropping the handle makes a second hide do nothing and lets the next loading alert be
    // remembered.
    dataLoadingView_.reset();
}

// Activation also follows a mere interruption, such as a system dialog. The first activation after
// launch sends its requests, one after an interruption sends nothing because the flag is now
// false, and one after applicationWillEnterForeground sends again.
void AppDelegate::applicationDidBecomeActive() {
    const auto& services = platform::current();
    if (services.localNotificationCenter)
        services.localNotificationCenter->cancelAllLocalNotifications();
    if (auto* applicationHost = host())
        applicationHost->setApplicationIconBadgeNumber(0);
    if (TavrineCommon::isCacheClear())
        TavrineCommon::removeAllCache();
    if (programFlags().returnedToForeground)
        sendBecomeActiveRequestsAndEvents();
    appActive_ = true;
    programFlags().returnedToForeground = false;
}

void AppDelegate::sendBecomeActiveRequestsAndEvents() {
    const auto& services = platform::current();
    // The address is empty until launch has run, and a pending session check sends its own request
    // from checkMemberStatus. Skipping here avoids a duplicate; the tracking events and the
    // notification below still go out.
    if (!tvxPfUrl_.empty() && !programFlags().sessionCheckPending) {
        if (popupRequest_)
            TavrineCommon::postRequestPopup(tvxPfUrl_, appId_);
        else
            TavrineCommon::getRequestAppStart(tvxPfUrl_, appId_);
    }
    if (services.adConversion)
        services.adConversion->sendEvent(BuildSettings::kAdConversionAccessCode, kBecomeActiveActionCode);
    if (services.installAttribution) {
        platform::InstallAttributionEvent event;
        event.eventToken = BuildSettings::kInstallAttributionActiveEventToken;
        event.callbackParameters["VID"] = DeviceIdUtil::getDeviceId();
        services.installAttribution->trackEvent(event);
    }
    services.notificationCenter->postNotification(NotificationNames::kTavrineViewActive);
}

// Losing active status leaves appActive_ true; entering the background is what clears it.
void AppDelegate::applicationWillResignActive() {}

void AppDelegate::applicationWillTerminate() {}

void AppDelegate::applicationDidEnterBackground() {
    appActive_ = false;
}

// Only marks the return; the next applicationDidBecomeActive acts on the flag and resets it.
void AppDelegate::applicationWillEnterForeground() {
    programFlags().returnedToForeground = true;
}

bool AppDelegate::applicationOpenUrl(const std::string& url) {
    return appOpenUrlScheme(url);
}

bool AppDelegate::applicationHandleOpenURL(const std::string& url) {
    return appOpenUrlScheme(url);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string&) {
    return appOpenUrlScheme(url);
}

bool AppDelegate::appOpenUrlScheme(const std::string& url) {
    static constexpr std::string_view kQueryMark = "://?";
    const auto mark = url.find(kQueryMark);
    const StringDictionary parameters = mark == std::string::npos
                                            ? StringDictionary()
                                            : TavrineCommon::parseParam(url.substr(mark + kQueryMark.size()));
    if (const auto accd = parameters.find("accd"); accd != parameters.end() && !accd->second.empty())
        platform::current().userDefaults->setString(UserDefaultsKeys::kAdId, accd->second);
    if (auto* attribution = platform::current().installAttribution)
        attribution->appWillOpenUrl(url);
    return true;
}

// Second step of the registration begun in registerForPush, using the types the callback reports
// rather than those first requested.
void AppDelegate::applicationDidRegisterUserNotificationSettings(int types) {
    if (auto* applicationHost = host())
        applicationHost->registerForRemoteNotifications(types);
}

// No notification actions are registered, so there is nothing to do but tell the platform so.
void AppDelegate::applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
    const std::string&, const platform::NotificationPayload&,
    const std::function<void()>& completionHandler) {
    // Calling an empty std::function would throw, hence the test.
    if (completionHandler)
        completionHandler();
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const platform::Bytes& token) {
    PushNotification::applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    PushNotification::applicationDidFailToRegisterForRemoteNotificationsWithError(error);
}

void AppDelegate::applicationDidReceiveRemoteNotification(const platform::NotificationPayload& payload) {
    PushNotification::applicationDidReceiveRemoteNotification(payload);
}

// Announces openBrowser as the one operation this delegate answers.
bool AppDelegate::respondsTo(Operation operation) const {
    return operation == Operation::OpenBrowser;
}

void AppDelegate::openBrowser() {
    if (auto* applicationHost = host())
        applicationHost->openURL(adCookieReturnUrl());
}

// Gives the first scheme the bundle declares, or an empty text without a bundle or a declared
// scheme.
std::string AppDelegate::ownUrlScheme() {
    const auto* bundle = platform::current().bundle;
    if (!bundle || bundle->infoDictionary().urlSchemes.empty())
        return std::string();
    return bundle->infoDictionary().urlSchemes.front();
}

std::string AppDelegate::adCookieReturnUrl() {
    return std::string(BuildSettings::kAdCookieServerBaseUrl) + "/app/getCookie.php?url=" + ownUrlScheme() +
           "://";
}
