/*
 * Runs the settings and support menu panel: it places the controls for the current frame height
 * and turns taps into either a switched setting or a chosen address. Loading the view resolves the
 * outlets first, then binds the actions, lays out the panel and fills the menu's own page, so the
 * addresses, app id, volume and notice setting must hold their values by then. A button that opens
 * a page leaves the address in menuSelectURL_ and posts the close notification, and the game
 * screen continues from there. The sound and notice switches change fields, which are written to
 * the user defaults when the view is about to disappear.
 */
#include "game/TavrineMenuViewController.h"

#include <glib.h>

#include <algorithm>
#include <charconv>

#include "app/AppDelegate.h"
#include "common/NotificationNames.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/PageAddress.h"
#include "media/AudioPlayer.h"
#include "media/LocalReminder.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using platform::ui::Rect;
using platform::ui::View;

namespace {

constexpr const char* kSoundOnIcon = "soundOnIcon.png";
constexpr const char* kSoundOffIcon = "soundOffIcon.png";
constexpr const char* kNoticeOnIcon = "localNoticeOn.png";
constexpr const char* kNoticeOffIcon = "localNoticeOff.png";
constexpr const char* kAppIdMark = "{{appId}}";

// The phone's values that depend on the height of the application frame (T added where it applies).
struct PhoneRows {
    double height;
    double h0;
    double slideHeight;
    // The offset from which the support list is placed: the list block starts at T + f - g. For
    // the 548 row with T = 20 that is 20 + 88 - 27 = 81.
    double f;  // without T
    double g;
    double topLine;  // without T; negative: the lines are hidden
    double underLine;
    // Top of the row of four icon buttons, without T.
    double l;
};

// Rows are matched by exact height, so the values must equal the frame height to the point. In
// each row slideHeight is h0 + 3.
constexpr PhoneRows kPhoneRows[] = {
    {548, 470, 473, 88, 27, 69, 152, 88},
    {528, 450, 453, 68, 15, 67, 150, 86},
    {460, 382, 385, 0, 0, -1, -1, 58},
};
// Used for a height that no row above names. Its own height of 0 is not compared with anything.
constexpr PhoneRows kOtherPhoneRows = {0, 362, 365, -20, 0, -1, -1, 46};

// Returns a reference into the constant tables, so the result stays valid for the life of the
// program.
const PhoneRows& phoneRows(double height) {
    for (const PhoneRows& rows : kPhoneRows)
        if (rows.height == height)
            return rows;
    return kOtherPhoneRows;
}

bool isTablet() {
    return platform::current().deviceProfile.idiom == platform::DeviceIdiom::Tablet;
}

bool isModern() {
    return platform::current().deviceProfile.systemVersionValue() >= 7;
}

// Missing outlets are skipped, so the layout code can list every control without testing each one.
void place(View* view, const Rect& frame) {
    if (view)
        view->setFrame(frame);
}

void setIcon(platform::ui::Button* button, const char* image) {
    if (button)
        button->setBackgroundImage(image);
}

// Makes the text fit for HTML, for example "a&b" becomes "a&amp;b". GLib allocates the result;
// g_autofree releases it after the returned string has copied it.
std::string escapedForHtml(const std::string& text) {
    g_autofree gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    return escaped;
}

}  // namespace

TavrineMenuViewController::TavrineMenuViewController() : platform::ui::ViewController(kInterfaceName) {}

// Ends the web view's delegate link while the members are still alive, so no page callback can
// reach a half-destroyed controller.
TavrineMenuViewController::~TavrineMenuViewController() {
    webViewDelegate_.reset();
}

// Fixed notation with six decimals, whatever the locale: 1 gives "1.000000" and 0 gives
// "0.000000". Even the largest float needs fewer than 50 characters, so the buffer suffices.
std::string TavrineMenuViewController::volumeText(float volume) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(volume), std::chars_format::fixed, 6);
    // to_chars writes no terminating null, so the end pointer sets the length.
    return std::string(text, result.ptr);
}

// Before there is a key window the height is derived from the device profile, as the screen height
// less the status bar.
double TavrineMenuViewController::applicationFrameHeight() {
    if (const auto* window = platform::ui::Window::keyWindow())
        return window->applicationFrame().height;
    const auto& profile = platform::current().deviceProfile;
    return profile.screenSize.height - platform::DeviceProfile::kStatusBarHeight;
}

// The frames are filled by position, so their order here must match the fields of SlideFrames. An
// x equal to the full width (768 or 320) puts a frame just past the right edge. The last two
// frames have the same size and differ only in x.
TavrineMenuViewController::SlideFrames TavrineMenuViewController::slideFrames(bool tablet, double height,
                                                                              bool modern) {
    const double t = modern ? 20 : 0;
    if (tablet) {
        // Any tablet height other than 1004 takes the shorter pair. In both cases the second value
        // is 40 more than the first.
        const double rest = height == 1004 ? 874 : 854;
        const double out = height == 1004 ? 914 : 894;
        return {{768, 0, 768, rest},
                {0, 0, 768, rest},
                {768, 0, 768, out},
                {95, t, 577, height},
                {768, t, 577, height}};
    }
    const PhoneRows& rows = phoneRows(height);
    return {{320, 0, 320, rows.h0},
            {0, 0, 320, rows.slideHeight},
            {320, 0, 320, rows.slideHeight},
            {0, t, 320, height},
            {320, t, 320, height}};
}

// ---------------------------------------------------------------------------------------------------
// Life cycle.

void TavrineMenuViewController::loadView() {
    // Registered before the base call, which builds the view from the interface file and needs the
    // class for the supportWebView outlet.
    platform::ui::WebView::registerInterfaceClass();
    ViewController::loadView();
}

void TavrineMenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    findOutlets();
    bindEntries();
    // Without a notification center the menu still loads, but its layout does not follow changes
    // of the status bar.
    if (auto* notifications = platform::current().notificationCenter) {
        statusBarObserver_ =
            notifications->addObserver(platform::ui::Window::kWillChangeStatusBarFrameNotification,
                                       guarded([this] { statusBarFrameWillChange(); }));
    }
    showAlertManager_ = CustomAlert::initWithTitleMessage("", "");
    setStartPosition();
    LayoutSetting();
    // The icons are set from the stored values here, because afterwards only a tap changes them.
    setIcon(outlets_.soundOnOffButton, bgmVolume_ == 0 ? kSoundOffIcon : kSoundOnIcon);
    setIcon(outlets_.localNotificationOnOffButton,
            localNotificationOnOff_ == "1" ? kNoticeOnIcon : kNoticeOffIcon);
    menuSelectURL_ = "";
    loadMenuPage();
}

void TavrineMenuViewController::findOutlets() {
    using platform::ui::Button;
    using platform::ui::ImageView;
    Outlets& o = outlets_;
    o.baseLabel = outlet<platform::ui::Label>("baseLabel");
    o.supportHeader = outlet<ImageView>("supportHeader");
    o.settingBackImage = outlet<ImageView>("settingBackImage");
    o.closeButton = outlet<Button>("closeButton");
    o.topLine = outlet<ImageView>("topLine");
    o.underLine = outlet<ImageView>("underLine");
    o.aboutPlayButton = outlet<Button>("aboutPlayButton");
    o.localNotificationOnOffButton = outlet<Button>("localNotificationOnOffButton");
    o.soundOnOffButton = outlet<Button>("soundOnOffButton");
    o.cacheClearButton = outlet<Button>("cacheClearButton");
    o.iconBackgroundImageView = outlet<ImageView>("iconBackgroundImageView");
    o.supportList = outlet<ImageView>("supportList");
    o.contactButton = outlet<Button>("contactButton");
    o.userInfoInputButton = outlet<Button>("userInfoInputButton");
    o.transferButton = outlet<Button>("transferButton");
    o.deviceAvailableButton = outlet<Button>("deviceAvailableButton");
    o.rulesButton = outlet<Button>("rulesButton");
    o.commercialTransactionButton = outlet<Button>("commercialTransactionButton");
    o.privacyPolicyButton = outlet<Button>("privacyPolicyButton");
    o.purchaseDataButton = outlet<Button>("purchaseDataButton");
    o.supportWebView = outlet<platform::ui::WebView>("supportWebView");
    if (o.supportWebView)
        webViewDelegate_ = o.supportWebView->setDelegate(*this);
}

void TavrineMenuViewController::bindEntries() {
    // The names tie the table to the actions of the interface, so renaming an entry here alone
    // leaves its button without effect.
    const std::pair<const char*, void (TavrineMenuViewController::*)()> entries[] = {
        {"tapAboutPlayButton", &TavrineMenuViewController::tapAboutPlayButton},
        {"tapLocalNotificationOnOff", &TavrineMenuViewController::tapLocalNotificationOnOff},
        {"tapSoundOnOffButton", &TavrineMenuViewController::tapSoundOnOffButton},
        {"tapCacheClearButton", &TavrineMenuViewController::tapCacheClearButton},
        {"tapContactButton", &TavrineMenuViewController::tapContactButton},
        {"tapUserInfoInputButton", &TavrineMenuViewController::tapUserInfoInputButton},
        {"tapTransferButton", &TavrineMenuViewController::tapTransferButton},
        {"tapDeviceAvailableButton", &TavrineMenuViewController::tapDeviceAvailableButton},
        {"tapRulesButton", &TavrineMenuViewController::tapRulesButton},
        {"tapCommercialTransactionButton", &TavrineMenuViewController::tapCommercialTransactionButton},
        {"tapPrivacyPolicyButton", &TavrineMenuViewController::tapPrivacyPolicyButton},
        {"tapPurchaseDataButton", &TavrineMenuViewController::tapPurchaseDataButton},
        {"tapCloseButton", &TavrineMenuViewController::tapCloseButton},
    };
    // The member pointer is copied into the closure, since the table is local and gone by the time
    // a button is tapped.
    for (const auto& [name, entry] : entries)
        bindAction(name, guarded([this, entry = entry] { (this->*entry)(); }));
}

// The menu's own page lies among the app's resources; its links lead to pages of the platform server,
// the page's base address.
void TavrineMenuViewController::loadMenuPage() {
    const auto* bundle = platform::current().bundle;
    const auto path = bundle ? bundle->pathForResource(kMenuPage, "") : std::nullopt;
    const auto text = path ? platform::Files::read(*path) : std::nullopt;
    // Without the web view or a readable page resource the menu simply keeps an empty page; its
    // buttons work regardless.
    if (!outlets_.supportWebView || !text)
        return;
    std::string page = *text;
    const std::string appId = escapedForHtml(appId_);
    // The search resumes behind the inserted id. Otherwise an id that itself contained the mark
    // would be found again and the loop would not end.
    for (auto at = page.find(kAppIdMark); at != std::string::npos;
         at = page.find(kAppIdMark, at + appId.size()))
        page.replace(at, std::string(kAppIdMark).size(), appId);
    outlets_.supportWebView->loadHTMLString(page, tvxPfUrl_);
}

void TavrineMenuViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    menuOpen_ = true;
}

void TavrineMenuViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The switches do not write to the defaults themselves, so this is where a changed setting is
    // kept. Several taps in one visit cost a single write of the final state.
    saveBgmVolume();
    saveLocalNotificationOnOff();
}

// Only the controls inside the panel are placed again; the frame of the panel itself is left as it
// is.
void TavrineMenuViewController::statusBarFrameWillChange() {
    LayoutSetting();
}

void TavrineMenuViewController::setStartPosition() {
    view().setFrame(slideFrames(isTablet(), applicationFrameHeight(), isModern()).rest);
}

// The phone's frames; on a tablet the interface file's layout stays.
void TavrineMenuViewController::LayoutSetting() {
    if (isTablet())
        return;
    const double t = isModern() ? 20 : 0;
    const PhoneRows& rows = phoneRows(applicationFrameHeight());
    const double f = t + rows.f;
    const double list = f - rows.g;
    Outlets& o = outlets_;
    place(o.baseLabel, {0, t, 320, rows.h0});
    // T cancels out of the height, which is the row's f + 378, so the image ends at f + 378, for
    // example at 486 for the 548 row with T = 20.
    place(o.settingBackImage, {0, t, 320, f + 378 - t});
    place(o.closeButton, {280, t, 37, 37});
    place(o.supportHeader, {0, t, 320, 60});
    const std::pair<platform::ui::ImageView*, double> lines[] = {{o.topLine, rows.topLine},
                                                                 {o.underLine, rows.underLine}};
    for (const auto& [line, y] : lines) {
        if (!line)
            continue;
        // A negative row value marks a line that has no room at this height. The test uses the
        // value without T, since adding 20 to -1 would make it look like a valid position.
        line->setHidden(y < 0);
        if (y >= 0)
            line->setFrame({0, t + y, 320, 16});
    }
    const double iconTop = t + rows.l;
    place(o.aboutPlayButton, {17, iconTop, 65, 65});
    place(o.localNotificationOnOffButton, {90, iconTop, 65, 65});
    place(o.soundOnOffButton, {163, iconTop, 65, 65});
    place(o.cacheClearButton, {236, iconTop, 65, 65});
    place(o.iconBackgroundImageView, {18, iconTop + 16, 280, 22});
    place(o.supportList, {0, list + 117, 320, 273});
    // Each pair is the offset from the list's top and the height. The rows touch without gaps: 126
    // + 32 = 158, 158 + 32 = 190, and so on to 348 + 30 = 378. Changing one height means moving
    // all rows below it.
    const std::pair<platform::ui::Button*, std::pair<double, double>> buttons[] = {
        {o.contactButton, {126, 32}},       {o.userInfoInputButton, {158, 32}},
        {o.transferButton, {190, 32}},      {o.deviceAvailableButton, {222, 31}},
        {o.rulesButton, {253, 32}},         {o.commercialTransactionButton, {285, 31}},
        {o.privacyPolicyButton, {316, 32}}, {o.purchaseDataButton, {348, 30}},
    };
    for (const auto& [button, row] : buttons)
        place(button, {0, list + row.first, 320, row.second});
    // The menu's own page takes the strip below the list that the panel still covers; where none is left
    // it does not show.
    if (auto* page = o.supportWebView) {
        // 378 is where the last button row ends, so the page starts directly below it and must
        // change along with the rows.
        const double top = list + 378;
        const double height = rows.slideHeight - top;
        // For the 548 row with T = 20 the list starts at 81 and the page at 459, which leaves 473
        // - 459 = 14, just enough to show. For the 528 row with T = 20 only 453 - 451 = 2 is left,
        // so the page is hidden.
        page->setHidden(height < 14);
        // The remaining height can be negative, as for the 460 row with T = 20, where 385 - 398 =
        // -13; the frame then gets height 0.
        page->setFrame({0, top, 320, std::max(height, 0.0)});
    }
}

// ---------------------------------------------------------------------------------------------------
// The entries.

void TavrineMenuViewController::select(const std::string& url) {
    // Stored before the notification goes out, so that an observer reading the selection while
    // handling it finds the new one.
    menuSelectURL_ = url;
    notificationMenuClose();
}

// For entries that are refused while transfer_ is set: the alert appears, the earlier selection
// stays and the menu remains open. Entries that call select() directly work in either state.
void TavrineMenuViewController::selectOutsideTransfer(const std::string& url) {
    if (transfer_) {
        enableAlert();
        return;
    }
    select(url);
}

void TavrineMenuViewController::tapAboutPlayButton() {
    selectOutsideTransfer(siteUrl_ + "/page/help");
}

void TavrineMenuViewController::tapContactButton() {
    // The path follows tvxPfUrl_ directly, so that address has to end with a slash, whereas the
    // paths put behind siteUrl_ bring their own.
    select(tvxPfUrl_ + "contact/showTopContact?app_id=" + appId_);
}

void TavrineMenuViewController::tapUserInfoInputButton() {
    selectOutsideTransfer(siteUrl_ + "/user_info/input");
}

void TavrineMenuViewController::tapTransferButton() {
    selectOutsideTransfer(tvxPfUrl_ + "ios_app/transferTop?app_id=" + appId_);
}

void TavrineMenuViewController::tapDeviceAvailableButton() {
    select(tvxPfUrl_ + "agreement/listDeviceAvailable?app_id=" + appId_);
}

void TavrineMenuViewController::tapRulesButton() {
    select(tvxPfUrl_ + "agreement/showRules?app_id=" + appId_);
}

void TavrineMenuViewController::tapCommercialTransactionButton() {
    select(tvxPfUrl_ + "agreement/showCommercialTransaction?app_id=" + appId_);
}

void TavrineMenuViewController::tapPrivacyPolicyButton() {
    select(tvxPfUrl_ + "agreement/showPrivacyPolicy?app_id=" + appId_);
}

void TavrineMenuViewController::tapPurchaseDataButton() {
    selectOutsideTransfer(siteUrl_ + "/history/buy" + "?date=" + TavrineCommon::getNowDate("0"));
}

void TavrineMenuViewController::tapCloseButton() {
    // Closing takes the same route as a page choice, with a marker in place of an address, and is
    // therefore possible during a transfer too.
    select(kCloseSelection);
}

void TavrineMenuViewController::enableAlert() {
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", kTransferRefusal, nullptr, "OK");
}

void TavrineMenuViewController::notificationMenuClose() {
    if (auto* notifications = platform::current().notificationCenter)
        notifications->postNotification(NotificationNames::kSupportClose);
}

void TavrineMenuViewController::tapLocalNotificationOnOff() {
    // Any value but "1" counts as off, so the first tap on such a value switches to "1". Reminders
    // are stopped on saving, not here.
    const bool on = localNotificationOnOff_ != "1";
    localNotificationOnOff_ = on ? "1" : "0";
    setIcon(outlets_.localNotificationOnOffButton, on ? kNoticeOnIcon : kNoticeOffIcon);
}

void TavrineMenuViewController::tapSoundOnOffButton() {
    AppDelegate* delegate = AppDelegate::sharedDelegate();
    // The sound is either off or full: from a volume of 0.5 one tap gives 0 and the next gives 1,
    // not 0.5 again.
    if (bgmVolume_ == 0) {
        setIcon(outlets_.soundOnOffButton, kSoundOnIcon);
        bgmVolume_ = 1;
        // New players take the places of the old ones, which stop first: an old player still playing (the
        // title screen starts the base track whatever the volume) would otherwise go on under the new one.
        if (delegate)
            delegate->makeMusicPlayers();
        if (delegate) {
            // Taken after makeMusicPlayers(), and as pointers to the delegate's own shared
            // pointers, so the loop works on the new players.
            const std::pair<const char*, const std::shared_ptr<AudioPlayer>*> players[] = {
                {AudioPlayer::kBaseBgm, &delegate->apBaseBgm()},
                {AudioPlayer::kBattleBgm, &delegate->apBattleBgm()},
                {AudioPlayer::kAlbumBgm, &delegate->apAlbumBgm()},
            };
            // Only the track named by playBgmName_ starts. If the name matches none of the three,
            // the volume is raised but nothing begins to play.
            for (const auto& [name, player] : players)
                if (playBgmName_ == name && *player)
                    (*player)->audioStartCurrentTimeVolume(false, 0, bgmVolume_);
        }
    } else {
        setIcon(outlets_.soundOnOffButton, kSoundOffIcon);
        bgmVolume_ = 0;
        if (delegate) {
            // All three are stopped, whichever is playing, and a player that does not exist is
            // skipped.
            for (const auto* player :
                 {&delegate->apBaseBgm(), &delegate->apBattleBgm(), &delegate->apAlbumBgm()})
                if (*player)
                    (*player)->audioStop(true, true);
        }
    }
    // Runs for both directions, so that the players which were not started here also carry the new
    // volume when something else starts them.
    changeBgmVolume();
}

void TavrineMenuViewController::changeBgmVolume() {
    if (AppDelegate* delegate = AppDelegate::sharedDelegate()) {
        for (const auto* player : {&delegate->apBaseBgm(), &delegate->apBattleBgm(), &delegate->apAlbumBgm()})
            if (*player)
                (*player)->setVolume(bgmVolume_);
    }
}

void TavrineMenuViewController::saveBgmVolume() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(UserDefaultsKeys::kBgmVolume, volumeText(bgmVolume_));
    defaults.synchronize();
}

void TavrineMenuViewController::saveLocalNotificationOnOff() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(UserDefaultsKeys::kLocalNotificationOnOff, localNotificationOnOff_);
    defaults.synchronize();
    // Switching off also stops the reminders of every kind already set up. Switching on only
    // stores the choice; nothing is scheduled here.
    if (localNotificationOnOff_ != "1") {
        for (const char* kind : LocalReminder::kKinds)
            TavrineCommon::localNotificationStop(kind);
    }
}

void TavrineMenuViewController::tapCacheClearButton() {
    // The clearing button takes the cancel title's place, and clearCacheAfterConfirmation() acts
    // on index 0. The order of the titles and that test belong together; swapping one alone would
    // turn the meaning of the buttons round.
    CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
        "", kCacheClearMessage, tapCacheClearAlert(), kCacheClearButton, kCacheKeepButton);
}

CustomAlert::TapButton TavrineMenuViewController::tapCacheClearAlert() {
    return guarded([this](CustomAlert&, int buttonIndex) { clearCacheAfterConfirmation(buttonIndex); });
}

void TavrineMenuViewController::clearCacheAfterConfirmation(int buttonIndex) {
    if (buttonIndex != 0)
        return;
    TavrineCommon::removeAllCache();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kCacheClearedTitle, kCacheClearedMessage, nullptr,
                                                           "OK");
}

// A link tapped in the menu's own page becomes the selection; the menu's view goes at once, and the game
// screen's layout pass that follows loads the page. Other navigations of the page go on.
bool TavrineMenuViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::ui::WebView&, const platform::UrlRequest& request, platform::NavigationType navigationType) {
    if (navigationType != platform::NavigationType::LinkClicked)
        return true;
    // The address is stored before the view is removed, because the layout pass that follows the
    // removal reads it. This path posts no close notification, unlike select().
    menuSelectURL_ = PageAddress::standardized(request.url);
    view().removeFromSuperview();
    // Refusing the navigation keeps the linked page from loading inside the menu's own web view.
    return false;
}
