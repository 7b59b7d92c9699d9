#include "game/TavrineViewController.h"

void TavrineViewController::bindToolbarActions() {
    bindAction("tapFirstButton", guarded([this] { tapFirstButton(); }));
    bindAction("tapSecondButton", guarded([this] { tapSecondButton(); }));
    bindAction("tapThirdButton", guarded([this] { tapThirdButton(); }));
    bindAction("tapFourthButton", guarded([this] { tapFourthButton(); }));
    bindAction("tapReloadButton", guarded([this] { tapReloadButton(); }));
    // PENDING(menu): the menu button's "tapSupportButton" is bound here.
}

// The first slot is the back button while it holds "back"; the other names are the footer's page buttons,
// whose taps the footer bar handles.
void TavrineViewController::tapFirstButton() {
    if (footer_.firstButtonImage == "back")
        tapBackButton();
    // PENDING(footer): any other name goes to the footer bar's tap handling here.
}

void TavrineViewController::tapSecondButton() {
    // PENDING(footer): the footer bar handles the tap on the name this slot holds here.
}

void TavrineViewController::tapThirdButton() {
    // PENDING(footer): the footer bar handles the tap on the name this slot holds here.
}

void TavrineViewController::tapFourthButton() {
    // PENDING(footer): the footer bar handles the tap here: "recommend" while the recommend button shows,
    // else the name this slot holds.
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
        // PENDING(purchases): leaving the screen also ends its observation of the store's payment queue
        // here.
    }
    if (isMenuOpen()) {
        // PENDING(menu): the menu slides out here.
    }
}

void TavrineViewController::tapReloadButton() {
    if (!isPopupClosePending() && outlets_.webView)
        outlets_.webView->reload();
    if (isMenuOpen()) {
        // PENDING(menu): the menu slides out here, also while a popup's close is pending.
    }
}
