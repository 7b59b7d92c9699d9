/*
 * Runs the game screen's start: it builds the page addresses, prepares the screen and sends the
 * first request to the web view. The view load goes from finding the views through observers,
 * setting lists, music, layout, menu and popup to the payment queue and the first page, and later
 * steps read what earlier ones stored in the screen's state structs. The values handed over by the
 * presenter must therefore be set before the view loads, as the addresses, the menu and the choice
 * of first page are taken from them. Three values are kept per program rather than per screen and
 * are reached through static accessors.
 */
#include "game/TavrineViewController.h"

#include "app/AppDelegate.h"
#include "common/NotificationNames.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/PopupViewController.h"
#include "game/TavrineMenuViewController.h"
#include "media/AudioPlayer.h"
#include "media/LocalReminder.h"
#include "net/CoreDataManager.h"
#include "net/UserRecordNames.h"
#include "platform/ApplicationHost.h"
#include "platform/NotificationCenter.h"
#include "platform/PaymentQueue.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/ProgressOverlay.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using platform::ui::ActivityIndicatorView;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::View;

namespace {

// Page addresses below the platform server.
constexpr const char* kStartPagePath = "ios_app/showApp";
// Ends in "app_id=", so the app id is appended directly; kStartPagePath has no query and gets one
// where it is used.
constexpr const char* kTransferStartPath = "ios_app/transferStartRequest?app_id=";
// The progress overlay's ring while a purchase is under way.
constexpr double kOverlayRingThickness = 6;

// Copies every name and value pair in the dictionary's own order; an empty dictionary gives an
// empty list.
platform::HeaderList headerList(const StringDictionary& fields) {
    return platform::HeaderList(fields.begin(), fields.end());
}

struct FileWideState {
    // Stays 0 until a view load stores the real version, so a reader that runs earlier sees 0.
    float systemVersionValue = 0;
    bool leftoverTransactionMode = false;
    bool statusBarChangePending = false;
};

// constinit makes the slot ready before any dynamic initialisation runs, so code in other static
// initialisers can reach it whatever the link order.
constinit platform::ProgramSlot<FileWideState> fileWideStateSlot;

FileWideState& fileWideState() {
    return fileWideStateSlot.get();
}

}  // namespace

// The steps of the view load and the first page.
struct TavrineViewController::ViewLoadSteps {
    static void findOutlets(TavrineViewController& screen);
    static void observeNotifications(TavrineViewController& screen);
    static void observeStatusBarFrame(TavrineViewController& screen);
    static void disableWebViewBounces(TavrineViewController& screen);
    static void startBaseMusic(TavrineViewController& screen, float volume);
    static void makeMenu(TavrineViewController& screen, float volume);
    static void makePopup(TavrineViewController& screen);
    static void loadFirstPage(TavrineViewController& screen);
    // The user record's callback page, decoded, with "?app_id=" and the app id; none without one.
    static std::optional<std::string> callbackPageUrl(const TavrineViewController& screen);
};

TavrineViewController::TavrineViewController() : platform::ui::ViewController(kInterfaceName) {}

// Every observation of the screen ends here: the subscriptions of the companions struct end with it, and
// the web view, which lives in the view tree that the base class releases later, forgets its delegate now.
TavrineViewController::~TavrineViewController() {
    if (outlets_.webView)
        outlets_.webView->clearDelegate();
    // Assigning an empty struct ends the subscriptions and also drops the screen's references to
    // the menu, the popup and the alert. It happens here, while the other members still exist,
    // because the callbacks hold a plain pointer to the screen.
    companions_ = Companions{};
    // The payment queue was given the screen itself as observer, so this registration has to end
    // before the purchase state it would write to is destroyed.
    purchase_.paymentQueueObserver.reset();
    purchase_.productsRequest.reset();
}

// ---------------------------------------------------------------------------------------------------
// File-wide state.

float TavrineViewController::systemVersionValue() {
    return fileWideState().systemVersionValue;
}

void TavrineViewController::setSystemVersionValue(float value) {
    fileWideState().systemVersionValue = value;
}

bool TavrineViewController::leftoverTransactionMode() {
    return fileWideState().leftoverTransactionMode;
}

void TavrineViewController::setLeftoverTransactionMode(bool on) {
    fileWideState().leftoverTransactionMode = on;
}

bool TavrineViewController::statusBarChangePending() {
    return fileWideState().statusBarChangePending;
}

void TavrineViewController::setStatusBarChangePending(bool pending) {
    fileWideState().statusBarChangePending = pending;
}

// ---------------------------------------------------------------------------------------------------
// Addresses and texts.

std::string TavrineViewController::startPageUrl() const {
    // No separator is put between server address and path, so tvxPfUrl has to end with a slash.
    // With app id "7" the result ends in "ios_app/showApp?app_id=7"; the id is inserted without
    // escaping.
    return tvxPfUrl() + kStartPagePath + "?" + "app_id=" + appId();
}

std::string TavrineViewController::transferStartPageUrl() const {
    return tvxPfUrl() + kTransferStartPath + appId();
}

// ---------------------------------------------------------------------------------------------------
// View load.

void TavrineViewController::loadView() {
    // The web view's class is registered before the base class loads the view, from which
    // findOutlets later fetches "webView" as that type.
    platform::ui::WebView::registerInterfaceClass();
    ViewController::loadView();
}

void TavrineViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Comes first because the toolbar binding, the delegate, the layout and the page load all go
    // through these pointers.
    ViewLoadSteps::findOutlets(*this);
    bindToolbarActions();
    // Has to precede the post of kTavrineViewActive further down; an observer added after it would
    // miss it, and the reminders would not be re-armed during this load.
    ViewLoadSteps::observeNotifications(*this);
    companions_.showAlertManager = CustomAlert::initWithTitleMessage("", "");
    // The stored flag can only switch review mode on here; when it is true, the field keeps the
    // value it had.
    if (!platform::current().userDefaults->boolForKey(UserDefaultsKeys::kFutterButtonStatus))
        footer_.inReviewMode = true;
    native_.connected = false;
    music_.bgmChange = "";
    setSystemVersionValue(static_cast<float>(platform::current().deviceProfile.systemVersionValue()));
    ViewLoadSteps::disableWebViewBounces(*this);
    ViewLoadSteps::observeStatusBarFrame(*this);
    // Comes before the reminder check below, which reads localPushSetting from the setting lists.
    loadDownloadFile();
    // Read once and passed to both the base music and the menu, so the two start from the same
    // volume.
    const float volume = getBgmVolume();
    // Set before makeMenu, which copies this name into the menu.
    music_.playBgmName = AudioPlayer::kBaseBgm;
    // Needed by startBaseMusic, which returns without playing when there is no application
    // delegate.
    companions_.appDelegate = AppDelegate::sharedDelegate();
    ViewLoadSteps::startBaseMusic(*this, volume);
    showStatusBar();
    LayoutSetting(true);
    // Both views behind the menu start fully transparent; either may be absent from the interface
    // file.
    for (View* view : {outlets_.menuBackView, outlets_.supportBlankView})
        if (view)
            view->setAlpha(0);
    ViewLoadSteps::makeMenu(*this, volume);
    ViewLoadSteps::makePopup(*this);
    initFooterButtonImage();
    if (auto* overlay = platform::current().progressOverlay)
        overlay->setStyle(
            {platform::ui::Color::black(), platform::ui::Color::white(), kOverlayRingThickness});
    // An absent setting also compares unequal to "1", so reminders of every kind are stopped both
    // when the setting is off and when it was not loaded.
    if (settings_.localPushSetting != std::string("1"))
        for (const char* kind : LocalReminder::kKinds)
            TavrineCommon::localNotificationStop(kind);
    // Posted to everyone: the screen's own observer re-arms the reminders before the first page loads.
    if (auto* notifications = platform::current().notificationCenter)
        notifications->postNotification(NotificationNames::kTavrineViewActive);
    // Set before the queue gets its observer, so a transaction reported as soon as observation
    // begins already finds the mode on.
    setLeftoverTransactionMode(true);
    if (auto* queue = platform::current().paymentQueue)
        purchase_.paymentQueueObserver = queue->addTransactionObserver(*this);
    // Runs last because the web view's callbacks may use the lists, the menu, the popup and the
    // footer prepared above.
    ViewLoadSteps::loadFirstPage(*this);
}

void TavrineViewController::ViewLoadSteps::findOutlets(TavrineViewController& screen) {
    Outlets& o = screen.outlets_;
    // Each view is looked up by name and type, so a renamed view in the interface file needs the
    // same change here. A view that is not found leaves a null pointer, which is why users of
    // these fields test them first.
    o.webView = screen.outlet<platform::ui::WebView>("webView");
    o.toolBackImage = screen.outlet<ImageView>("toolBackImage");
    o.reloadButton = screen.outlet<Button>("reloadButton");
    o.firstButton = screen.outlet<Button>("firstButton");
    o.secondButton = screen.outlet<Button>("secondButton");
    o.thirdButton = screen.outlet<Button>("thirdButton");
    o.fourthButton = screen.outlet<Button>("fourthButton");
    o.supportButton = screen.outlet<Button>("supportButton");
    o.reloadGrayImage = screen.outlet<ImageView>("reloadGrayImage");
    o.firstGrayImage = screen.outlet<ImageView>("firstGrayImage");
    o.secondGrayImage = screen.outlet<ImageView>("secondGrayImage");
    o.thirdGrayImage = screen.outlet<ImageView>("thirdGrayImage");
    o.fourthGrayImage = screen.outlet<ImageView>("fourthGrayImage");
    o.supportGrayImage = screen.outlet<ImageView>("supportGrayImage");
    o.barLockView = screen.outlet<View>("barLockView");
    o.indicatorView = screen.outlet<ActivityIndicatorView>("indicatorView");
    o.menuBackView = screen.outlet<View>("menuBackView");
    o.supportBlankView = screen.outlet<View>("supportBlankView");
    // The interface file makes the screen the delegate of its web view.
    if (o.webView)
        screen.companions_.webViewDelegate = o.webView->setDelegate(screen);
}

void TavrineViewController::ViewLoadSteps::observeNotifications(TavrineViewController& screen) {
    auto* notifications = platform::current().notificationCenter;
    if (!notifications)
        return;
    Companions& c = screen.companions_;
    // The callbacks capture a plain pointer to the screen. The returned subscriptions are kept in
    // companions_, so no callback outlives the screen; dropping one of them would end its
    // observation at once.
    c.popupOpenObserver = notifications->addObserver(NotificationNames::kPopupOpen,
                                                     screen.guarded([self = &screen] { self->popupOpen(); }));
    c.tavrineViewActiveObserver =
        notifications->addObserver(NotificationNames::kTavrineViewActive,
                                   screen.guarded([self = &screen] { self->tavrineViewActive(); }));
    c.supportCloseObserver = notifications->addObserver(
        NotificationNames::kSupportClose, screen.guarded([self = &screen] { self->supportClose(); }));
}

void TavrineViewController::ViewLoadSteps::observeStatusBarFrame(TavrineViewController& screen) {
    auto* notifications = platform::current().notificationCenter;
    if (!notifications)
        return;
    screen.companions_.statusBarObserver =
        notifications->addObserver(platform::ui::Window::kWillChangeStatusBarFrameNotification,
                                   screen.guarded([self = &screen] { self->statusBarFrameWillChange(); }));
}

void TavrineViewController::ViewLoadSteps::disableWebViewBounces(TavrineViewController& screen) {
    if (!screen.outlets_.webView)
        return;
    // The scroll view is one of the web view's subviews, so it is picked out by type; other
    // subviews are left alone. With both settings off, the page cannot be dragged or zoomed past
    // its limits and spring back.
    for (const auto& subview : screen.outlets_.webView->subviews()) {
        if (auto* scroll = dynamic_cast<platform::ui::ScrollView*>(subview.get())) {
            scroll->setBounces(false);
            scroll->setBouncesZoom(false);
        }
    }
}

void TavrineViewController::ViewLoadSteps::startBaseMusic(TavrineViewController& screen, float volume) {
    // When the presenter reports that music is already playing, it is left alone, so the track is
    // not started a second time.
    if (screen.handOver_.bgmPlaying || !screen.companions_.appDelegate)
        return;
    if (const auto& player = screen.companions_.appDelegate->apBaseBgm())
        player->audioStartCurrentTimeVolume(false, 0, volume);
}

// The menu starts with the hand-over's mode, the stored volume and the player's reminder switch.
void TavrineViewController::ViewLoadSteps::makeMenu(TavrineViewController& screen, float volume) {
    // The menu stores its own copies of these values, so a later change on the screen does not
    // reach it unless it is set there too.
    auto menu = std::make_shared<TavrineMenuViewController>();
    menu->setMenuSelectURL("");
    menu->setAppId(screen.appId());
    menu->setTvxPfUrl(screen.tvxPfUrl());
    menu->setSiteUrl(screen.siteUrl());
    menu->setTransfer(screen.transfer());
    menu->setMenuOpen(false);
    menu->setBgmVolume(volume);
    menu->setPlayBgmName(screen.music_.playBgmName);
    menu->setLocalNotificationOnOff(screen.getLocalNotificationOnOff());
    screen.companions_.menuView = std::move(menu);
}

void TavrineViewController::ViewLoadSteps::makePopup(TavrineViewController& screen) {
    // Made once with the view load and marked closed, so isPopupClosePending answers false until
    // the flag is raised.
    auto popup = std::make_shared<PopupViewController>();
    popup->setTvxPfUrl(screen.tvxPfUrl());
    popup->setPopupOpen(false);
    screen.companions_.popupView = std::move(popup);
}

void TavrineViewController::showStatusBar() {
    setStatusBarHidden(false);
}

void TavrineViewController::setStatusBarHidden(bool hidden) {
    if (auto* host = platform::current().applicationHost)
        host->setStatusBarHidden(hidden);
    // The view is asked for its window only once it is loaded. While it is not yet in a window, as
    // can be the case during the view load, the key window takes its place; with neither, only the
    // application host is told.
    platform::ui::Window* window = isViewLoaded() ? view().window() : nullptr;
    if (!window)
        window = platform::ui::Window::keyWindow();
    if (window)
        window->setStatusBarHidden(hidden);
}

void TavrineViewController::setNetworkActivityIndicatorVisible(bool visible) {
    platform::ui::Window* window = isViewLoaded() ? view().window() : nullptr;
    if (!window)
        window = platform::ui::Window::keyWindow();
    if (window)
        window->setNetworkActivityIndicatorVisible(visible);
}

// The reminders come back after the application delegate has cancelled every notification on becoming
// active.
void TavrineViewController::tavrineViewActive() {
    // Both switches must be "1": the one from the setting lists and the player's own. An absent
    // list setting counts as off, and the player's switch is then not read.
    if (settings_.localPushSetting != std::string("1") || getLocalNotificationOnOff() != "1")
        return;
    for (const char* kind : LocalReminder::kKinds)
        setLocalNotification(kind);
}

bool TavrineViewController::isPopupClosePending() const {
    // The popup's popupOpen flag is what marks the pending close; before the view load has made a
    // popup the answer is false.
    return companions_.popupView && companions_.popupView->popupOpen();
}

bool TavrineViewController::isMenuOpen() const {
    return companions_.menuView && companions_.menuView->menuOpen();
}

// ---------------------------------------------------------------------------------------------------
// First page.

void TavrineViewController::ViewLoadSteps::loadFirstPage(TavrineViewController& screen) {
    const HandOver& handOver = screen.handOver_;
    // A transfer takes precedence over loadOption, which is not looked at in that case. The header
    // fields go along if there are any; otherwise an empty set is passed.
    if (handOver.transfer) {
        screen.loadPage(screen.transferStartPageUrl(),
                        handOver.cookieDict ? *handOver.cookieDict : StringDictionary{});
        return;
    }
    screen.DisplaySitetop();
}

void TavrineViewController::DisplaySitetop() {
    switch (handOver_.loadOption) {
        case LoadOptionCallbackPage:
            // Without a usable stored page the player would face an empty screen for good; the start page
            // leads into the game from the session the cookies keep.
            loadPage(ViewLoadSteps::callbackPageUrl(*this).value_or(startPageUrl()));
            break;
        case LoadOptionStartPage:
            loadPage(startPageUrl());
            break;
        case LoadOptionStartPageWithHeaders:
            // Same address as option 1, but sent with the header fields handed over; if they are
            // absent, an empty set is used and the page is still requested.
            loadPage(startPageUrl(), handOver_.cookieDict ? *handOver_.cookieDict : StringDictionary{});
            break;
        default:
            break;
    }
}

void TavrineViewController::moveSiteTop() {
    // Goes to the start page whatever loadOption says and without the handed-over header fields.
    loadPage(startPageUrl());
}

void TavrineViewController::loadPage(const std::string& url,
                                     const std::optional<StringDictionary>& headerFields) {
    if (!outlets_.webView)
        return;
    platform::UrlRequest request;
    request.url = url;
    // No value leaves the new request's headers as they are, while an empty dictionary replaces
    // them with an empty list.
    if (headerFields)
        request.headers = headerList(*headerFields);
    outlets_.webView->loadRequest(request);
}

// A record without a row, without a stored page or with a page whose escapes do not decode gives no
// address, rather than an address made of "(null)".
std::optional<std::string> TavrineViewController::ViewLoadSteps::callbackPageUrl(
    const TavrineViewController& screen) {
    // Selects without a condition and uses only the first row; further rows are ignored.
    const auto rows = CoreDataManager::getInstance(UserRecordNames::kModel)
                          .selectWhere(UserRecordNames::kEntity, std::nullopt);
    // The order matters: the result must exist and hold a row before front() may be called, and
    // the row itself may still be null.
    if (!rows || rows->empty() || !rows->front())
        return std::nullopt;
    const auto stored = rows->front()->valueForKey(UserRecordNames::kCallbackUrl);
    if (!stored)
        return std::nullopt;
    // The page is stored percent-encoded, so "%3A%2F%2F" has to become "://" before the web view
    // can load it.
    const auto decoded = platform::Text::removingPercentEncoding(*stored);
    if (!decoded)
        return std::nullopt;
    // The query is started here, so the stored page has to come without one: a decoded page ending
    // in "/top" with app id "7" gives "/top?app_id=7".
    return *decoded + "?" + "app_id=" + screen.appId();
}
