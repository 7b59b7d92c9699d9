#include "game/TavrineViewController.h"

void TavrineViewController::bindToolbarActions() {
    bindAction("tapFirstButton", guarded([this] { tapFirstButton(); }));
    bindAction("tapSecondButton", guarded([this] { tapSecondButton(); }));
    bindAction("tapThirdButton", guarded([this] { tapThirdButton(); }));
    bindAction("tapFourthButton", guarded([this] { tapFourthButton(); }));
    bindAction("tapReloadButton", guarded([this] { tapReloadButton(); }));
    // The menu button's "tapSupportButton" is bound here once the slide menu exists.
}

// The first slot is the back button while it holds "back"; the other names are the footer's page buttons,
// whose taps the footer bar handles.
void TavrineViewController::tapFirstButton() {
    if (footer_.firstButtonImage == "back")
        tapBackButton();
    // Any other name goes to the footer bar's tap handling here once the footer bar is in place.
}

void TavrineViewController::tapSecondButton() {
    // The footer bar handles the tap on the name this slot holds here once it is in place.
}

void TavrineViewController::tapThirdButton() {
    // The footer bar handles the tap on the name this slot holds here once it is in place.
}

void TavrineViewController::tapFourthButton() {
    // The footer bar handles the tap here once it is in place: "recommend" while the recommend button
    // shows, else the name this slot holds.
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
        // Leaving the screen also ends its observation of the store's payment queue here once purchases
        // exist.
    }
    if (isMenuOpen()) {
        // The menu slides out here.
    }
}

void TavrineViewController::tapReloadButton() {
    if (!isPopupClosePending() && outlets_.webView)
        outlets_.webView->reload();
    if (isMenuOpen()) {
        // The menu slides out here, also while a popup's close is pending.
    }
}
