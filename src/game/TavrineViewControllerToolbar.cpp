#include "game/TavrineViewController.h"

void TavrineViewController::bindToolbarActions() {
    bindAction("tapFirstButton", guarded([this] { tapFirstButton(); }));
    bindAction("tapSecondButton", guarded([this] { tapSecondButton(); }));
    bindAction("tapThirdButton", guarded([this] { tapThirdButton(); }));
    bindAction("tapFourthButton", guarded([this] { tapFourthButton(); }));
    bindAction("tapReloadButton", guarded([this] { tapReloadButton(); }));
    bindAction("tapSupportButton", guarded([this] { tapSupportButton(); }));
}

// The first slot is the back button while it holds "back"; the other names are the footer's page buttons,
// whose taps the footer bar handles.
void TavrineViewController::tapFirstButton() {
    if (footer_.firstButtonImage == "back")
        tapBackButton();
    else
        tapButton(footer_.firstButtonImage);
}

void TavrineViewController::tapSecondButton() {
    tapButton(footer_.secondButtonImage);
}

void TavrineViewController::tapThirdButton() {
    tapButton(footer_.thirdButtonImage);
}

void TavrineViewController::tapFourthButton() {
    tapButton(isShowingRecommendButton() ? "recommend" : footer_.fourthButtonImage);
}

// Back never acts while a popup's close is pending. With no page to go back to it leaves the screen in
// transfer mode only; an open menu slides out in every other case.
void TavrineViewController::tapBackButton() {
    if (isPopupClosePending())
        return;
    if (outlets_.webView && outlets_.webView->canGoBack()) {
        outlets_.webView->goBack();
    } else if (handOver_.transfer) {
        setStatusBarHidden(true);
        dismissViewController(true);
        purchase_.paymentQueueObserver.reset();
    }
    if (isMenuOpen())
        menuSlideOutAnimation();
}

// An open menu slides out also while a popup's close is pending.
void TavrineViewController::tapReloadButton() {
    if (!isPopupClosePending() && outlets_.webView)
        outlets_.webView->reload();
    if (isMenuOpen())
        menuSlideOutAnimation();
}
