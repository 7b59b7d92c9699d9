#include <memory>

#include "app/AppDelegate.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/PopupViewController.h"
#include "game/TavrineMenuViewController.h"
#include "game/TavrineViewController.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

using platform::ui::View;

// The steps of a popup sequence.
struct TavrineViewController::PopupSteps {
    static void showNext(TavrineViewController& screen);
    static void endSequence(TavrineViewController& screen);
    static void applyMenuSelection(TavrineViewController& screen);
    static std::size_t idCount(const TavrineViewController& screen);
};

std::size_t TavrineViewController::PopupSteps::idCount(const TavrineViewController& screen) {
    const auto& ids = screen.popups_.popupIdList;
    return ids && ids->is_array() ? ids->size() : 0;
}

// The sequence starts over with the ids of the last popup answer. The back view keeps the game page from
// being touched between two popups; a sequence that starts while one shows takes the place of the old
// back view, so none is left behind over the page.
void TavrineViewController::popupOpen() {
    popups_.popupIdList = TavrineCommon::getPopupId();
    popups_.popupIndex = 0;
    if (PopupSteps::idCount(*this) == 0 || handOver_.transfer || !companions_.popupView)
        return;
    setNetworkActivityIndicatorVisible(false);
    if (View* old = companions_.popupBackView.get())
        old->removeFromSuperview();
    auto back = std::make_unique<View>(outlets_.webView ? outlets_.webView->frame() : platform::ui::Rect{});
    back->setBackgroundColor(platform::ui::Color::rgba(1, 1, 1, 0));
    companions_.popupBackView = view().add(std::move(back)).weakRef();
    companions_.popupView->setPopupId((*popups_.popupIdList)[0]);
    view().addSubview(*companions_.popupView);
}

// A closed popup moves the sequence on only once its view has gone at the end of the close animation, and
// only while the app is in front and no status-bar change is pending; a pass that does not qualify leaves
// the close for a later one.
void TavrineViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    const AppDelegate* delegate = companions_.appDelegate;
    if (delegate && delegate->appActive() && !statusBarChangePending()) {
        PopupViewController* popup = companions_.popupView.get();
        if (popup && popup->popupOpen()) {
            if (!popup->isShown()) {
                popup->setPopupOpen(false);
                ++popups_.popupIndex;
                if (popups_.popupIndex < PopupSteps::idCount(*this))
                    PopupSteps::showNext(*this);
                else
                    PopupSteps::endSequence(*this);
            }
        } else {
            PopupSteps::applyMenuSelection(*this);
        }
    }
    setStatusBarChangePending(false);
}

void TavrineViewController::PopupSteps::showNext(TavrineViewController& screen) {
    screen.companions_.popupView->setPopupId((*screen.popups_.popupIdList)[screen.popups_.popupIndex]);
    screen.view().addSubview(*screen.companions_.popupView);
}

// After the last popup the popup window closes until the next 04:00 or 16:00, and the application delegate
// may ask for popups again on its next return to the foreground.
void TavrineViewController::PopupSteps::endSequence(TavrineViewController& screen) {
    if (View* back = screen.companions_.popupBackView.get())
        back->removeFromSuperview();
    screen.setNetworkActivityIndicatorVisible(false);
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(UserDefaultsKeys::kPopupOpenDate, TavrineCommon::getNowDate("1"));
    defaults.synchronize();
    if (AppDelegate* delegate = screen.companions_.appDelegate)
        delegate->setPopupRequest(true);
}

// A link of the menu's own page leaves its selection for this pass, as "SupportClose" does for the entries.
void TavrineViewController::PopupSteps::applyMenuSelection(TavrineViewController& screen) {
    TavrineMenuViewController* menu = screen.companions_.menuView.get();
    if (menu && !menu->menuSelectURL().empty())
        screen.supportClose();
}
