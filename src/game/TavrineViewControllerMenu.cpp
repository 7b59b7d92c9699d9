#include <functional>

#include "game/PopupViewController.h"
#include "game/TavrineMenuViewController.h"
#include "game/TavrineViewController.h"
#include "game/TavrineViewFooter.h"
#include "platform/Platform.h"
#include "platform/ui/Button.h"

using platform::ui::View;

namespace {

constexpr const char* kRecommendButton = "recommend";

}  // namespace

// The frames of the menu's slides for the screen of the moment, and the slides themselves: the menu and
// the blank panel behind it move together; the slide-out ends in menuClose.
struct TavrineViewController::MenuSteps {
    static TavrineMenuViewController::SlideFrames frames(const TavrineViewController& screen) {
        return TavrineMenuViewController::slideFrames(!screen.isPhone(), screen.applicationFrame().height,
                                                      systemVersionValue() >= 7.0f);
    }

    static void slide(TavrineViewController& screen, bool in) {
        TavrineMenuViewController* menu = screen.companions_.menuView.get();
        if (!menu)
            return;
        const auto all = frames(screen);
        View* panel = &menu->view();
        View* blank = screen.outlets_.supportBlankView;
        std::function<void(bool)> stopped;
        if (!in)
            stopped =
                screen.guarded([self = &screen](bool) { self->slideoutAnimationStoppedFinishedContext(); });
        View::animate(
            TavrineMenuViewController::kSlideDuration,
            [&] {
                panel->setFrame(in ? all.menuIn : all.menuOut);
                if (blank)
                    blank->setFrame(in ? all.blankIn : all.blankOut);
            },
            std::move(stopped));
    }
};

// The menu button opens the menu, or closes an open one; it does nothing while a popup's close is pending.
// The footer's fourth slot shows the recommend button while the menu is open.
void TavrineViewController::tapSupportButton() {
    TavrineMenuViewController* menu = companions_.menuView.get();
    if (isPopupClosePending() || !menu)
        return;
    if (menu->menuOpen()) {
        menuSlideOutAnimation();
        return;
    }
    menu->setPlayBgmName(music_.playBgmName);
    if (outlets_.supportBlankView)
        outlets_.supportBlankView->setAlpha(1);
    if (View* back = outlets_.menuBackView) {
        back->setFrame(outlets_.webView ? outlets_.webView->frame() : platform::ui::Rect{});
        back->setBackgroundColor(platform::ui::Color::gray());
        back->setAlpha(0.5);
    }
    if (outlets_.fourthButton)
        outlets_.fourthButton->setBackgroundImage(std::string(kRecommendButton) + "Icon.png");
    footer_.fourthButtonImage = kRecommendButton;
    footer_.fourthButtonAlpha =
        outlets_.fourthButton ? static_cast<float>(outlets_.fourthButton->alpha()) : 0;
    footerButtonEnableWithButton(true, TavrineViewFooter::kFourthSlot);
    view().addSubview(*menu);
    menuSlideInAnimation();
}

void TavrineViewController::menuSlideInAnimation() {
    MenuSteps::slide(*this, true);
}

void TavrineViewController::menuSlideOutAnimation() {
    MenuSteps::slide(*this, false);
}

void TavrineViewController::slideoutAnimationStoppedFinishedContext() {
    menuClose();
}

// Closing stores the menu's switches (its view's disappearance does) and gives the footer back the icons
// of its bar type; a fourth slot that was disabled before the menu opened is disabled again.
void TavrineViewController::menuClose() {
    TavrineMenuViewController* menu = companions_.menuView.get();
    if (!menu)
        return;
    menu->setMenuOpen(false);
    menu->view().removeFromSuperview();
    if (outlets_.menuBackView)
        outlets_.menuBackView->setAlpha(0);
    if (View* blank = outlets_.supportBlankView) {
        blank->setAlpha(0);
        blank->setFrame(MenuSteps::frames(*this).blankOut);
    }
    setFooterButtonImage(TavrineViewFooter::getFooterBarImages(footer_.footerBarType));
    if (footer_.fourthButtonAlpha == 0)
        footerButtonEnableWithButton(false, TavrineViewFooter::kFourthSlot);
}

// "CLOSE" only slides the menu out; any other selection is a page for the game web view.
void TavrineViewController::supportClose() {
    TavrineMenuViewController* menu = companions_.menuView.get();
    if (!menu || menu->menuSelectURL().empty())
        return;
    menuSlideOutAnimation();
    const std::string selection = menu->menuSelectURL();
    if (selection != TavrineMenuViewController::kCloseSelection)
        loadPage(selection);
    menu->setMenuSelectURL("");
}
