/*
 * Prepares the title screen and starts its sequence on each appearance. Loading the view wires
 * outlets, buttons, notifications and shared helpers, then starts the version check. Each
 * appearance makes the views transparent and begins the logo animation or, when the transfer flag
 * is set, goes to the start branch after a pause. Outlet pointers may be null and are tested
 * before use. One flag, taken by beginFlow and released by endFlow, keeps player flows from
 * overlapping.
 */
#include "title/AppTopViewController.h"

#include <initializer_list>
#include <string>

#include "app/AppDelegate.h"
#include "media/AudioPlayer.h"
#include "net/HttpRequestSetting.h"
#include "platform/ApplicationHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "title/AppVersionChecker.h"
#include "title/TopViewResultRequest.h"
#include "title/TopViewTapAlert.h"

using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

// The button whose tap sent the last maintenance check, one for the program.
constinit platform::ProgramSlot<std::int32_t> pendingButton;

}  // namespace

AppTopViewController::AppTopViewController() : ViewController(kInterfaceName) {}

AppTopViewController::~AppTopViewController() = default;

// find() can come back null when nothing has been stored, and the answer is then PendingNone, the
// same value the setter's factory starts with.
std::int32_t AppTopViewController::pendingTitleButton() {
    const std::int32_t* button = pendingButton.find();
    return button ? *button : PendingNone;
}

void AppTopViewController::setPendingTitleButton(std::int32_t button) {
    pendingButton.get([] { return std::make_shared<std::int32_t>(PendingNone); }) = button;
}

// appId, tvxPfUrl and siteUrl must be set before the view loads: the request settings take all
// three here and the version check takes the first two. A transfer flag set before loading is
// lost, since this method clears it.
void AppTopViewController::viewDidLoad() {
    findOutlets();
    bindButtons();
    observeBecomeActive();
    services_.requestSettingManager =
        &HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl(appId(), tvxPfUrl(), siteUrl());
    services_.requestResultManager = &TopViewResultRequest::sharedInstance(*this);
    giveTapAlertCallbacks();
    recovery_ = Recovery{};
    session_.transfer = false;
    session_.bgmPlaying = false;
    hideStatusBar();
    makeMusicPlayers();
    startVersionCheck();
}

void AppTopViewController::findOutlets() {
    outlets_.logoImageView = outlet<ImageView>("logoImageView");
    outlets_.appTopImageView = outlet<ImageView>("appTopImageView");
    outlets_.nextButton = outlet<Button>("nextButton");
    outlets_.transferButton = outlet<Button>("transferButton");
    outlets_.recoveryButton = outlet<Button>("recoveryButton");
    outlets_.notesImageView = outlet<ImageView>("notesImageView");
    // Outlet names start at 2: index 0 finds notesLabel2 and index 8 finds notesLabel10.
    for (int index = 0; index < kNotesLabelCount; ++index)
        outlets_.notesLabels[index] = outlet<Label>("notesLabel" + std::to_string(index + 2));
}

void AppTopViewController::bindButtons() {
    bindAction("tapNextButton", guarded([this] { tapNextButton(); }));
    bindAction("tapTransferButton", guarded([this] { tapTransferButton(); }));
    bindAction("tapRecoveryButton", guarded([this] { tapRecoveryButton(); }));
}

void AppTopViewController::observeBecomeActive() {
    auto* notifications = platform::current().notificationCenter;
    if (!notifications)
        return;
    services_.becomeActiveObserver =
        notifications->addObserver(platform::ApplicationHost::kDidBecomeActiveNotification,
                                   guarded([this] { applicationDidBecomeActive(); }));
}

// The callbacks hold a weak reference to this screen, so once the screen is gone the lookup gives
// null and a tap does nothing. beginFlow is the last condition, so the flag is taken only when the
// flow really starts.
void AppTopViewController::giveTapAlertCallbacks() {
    services_.tapAlertManager = &TopViewTapAlert::sharedInstance();
    // The alert buttons open a flow of their own; a flow still on its way (a button tapped while the
    // alert was up) keeps them from starting a second one.
    auto screen = weakRef();
    services_.tapAlertManager->setStartRecovery([screen] {
        auto* self = static_cast<AppTopViewController*>(screen.get());
        if (self && self->beginFlow())
            self->startRecovery();
    });
    services_.tapAlertManager->setSendGetRequestGameStart([screen] {
        auto* self = static_cast<AppTopViewController*>(screen.get());
        if (self && self->beginFlow())
            self->sendGetRequestGameStart();
    });
}

// Runs from viewDidLoad, when the view may not be in a window yet, so the key window stands in.
// setTopImage calls it again on each layout.
void AppTopViewController::hideStatusBar() {
    if (auto* host = platform::current().applicationHost)
        host->setStatusBarHidden(true);
    platform::ui::Window* window = view().window();
    if (!window)
        window = platform::ui::Window::keyWindow();
    if (window)
        window->setStatusBarHidden(true);
}

void AppTopViewController::makeMusicPlayers() {
    if (AppDelegate* delegate = AppDelegate::sharedDelegate())
        delegate->makeMusicPlayers();
}

void AppTopViewController::startVersionCheck() {
    services_.versionChecker = &AppVersionChecker::sharedInstance();
    services_.versionChecker->setDelegate(this);
    services_.versionChecker->checkAppVersion(tvxPfUrl(), appId());
}

void AppTopViewController::viewWillAppear(bool /*animated*/) {
    // setTopImage comes before setNotes because it hides the status bar, and both measure the
    // window to choose a layout.
    setTopImage();
    setNotes();
    if (outlets_.logoImageView)
        outlets_.logoImageView->setAlpha(0);
    notesViewHidden();
    const std::initializer_list<platform::ui::View*> titleViews{
        outlets_.appTopImageView, outlets_.nextButton, outlets_.transferButton, outlets_.recoveryButton};
    for (platform::ui::View* view : titleViews) {
        if (view)
            view->setAlpha(0);
    }
    // This path skips startLogoVisibleAnimation and with it the recovery check which that method
    // sends first.
    if (transfer()) {
        // Back from a cancelled transfer: a pause as long as the notes' fade, then straight to the title.
        platform::ui::View::animate(
            0.5, [this] { notesViewHidden(); }, guarded([this](bool) { endNotesHiddenAnimation(); }));
        return;
    }
    startLogoVisibleAnimation();
}

void AppTopViewController::applicationDidBecomeActive() {
    auto* defaults = platform::current().userDefaults;
    const std::optional<std::string> status =
        defaults ? defaults->stringForKey(kMoviePlayStatusKey) : std::optional<std::string>();
    // An optional without a value equals no string, so a status that was never stored does not
    // stop here; the player, if there is one, is then told to play.
    if (status == std::string())
        return;
    if (movie_.moviePlayer)
        movie_.moviePlayer->play();
}

// Accepts 2 to 10; 1 and 11 fall outside the array and give null.
platform::ui::Label* AppTopViewController::notesLabel(int number) const {
    const int index = number - 2;
    if (index < 0 || index >= kNotesLabelCount)
        return nullptr;
    return outlets_.notesLabels[index];
}

// Takes the flow flag, or returns false and leaves it alone when a flow is already on its way.
// After a true result endFlow has to run at some point, or each later beginFlow is refused.
bool AppTopViewController::beginFlow() {
    if (flow_.outstanding)
        return false;
    flow_.outstanding = true;
    return true;
}

void AppTopViewController::endFlow() {
    flow_.outstanding = false;
}
