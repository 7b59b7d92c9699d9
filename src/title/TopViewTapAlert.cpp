/*
 * Routes button taps in the title screen's questions to one of two stored actions, game start or
 * recovery. The recovery prompt can lead to a second question, whose callback comes from this same
 * instance. Actions are looked up at the tap, so an alert already showing uses whichever was set
 * last.
 */
#include "title/TopViewTapAlert.h"

#include "platform/ProgramState.h"
#include "title/AppTopViewController.h"

namespace {

constinit platform::ProgramSlot<TopViewTapAlert> sharedSlot;

}  // namespace

TopViewTapAlert& TopViewTapAlert::sharedInstance() {
    return sharedSlot.get([] { return std::shared_ptr<TopViewTapAlert>(new TopViewTapAlert()); });
}

TopViewTapAlert::~TopViewTapAlert() {
    sendGetRequestGameStart_ = nullptr;
    startRecovery_ = nullptr;
}

void TopViewTapAlert::runSendGetRequestGameStart() const {
    // Calling an empty std::function would throw, so a tap before the action is set does nothing.
    if (sendGetRequestGameStart_)
        sendGetRequestGameStart_();
}

void TopViewTapAlert::runStartRecovery() const {
    if (startRecovery_)
        startRecovery_();
}

CustomAlert::TapButton TopViewTapAlert::tapDataInitializeAlert() {
    return [self = shared_from_this()](CustomAlert&, int buttonIndex) {
        if (buttonIndex == 0)
            self->runSendGetRequestGameStart();
    };
}

CustomAlert::TapButton TopViewTapAlert::tapRestoreDataAlert() {
    return [self = shared_from_this()](CustomAlert&, int buttonIndex) {
        if (buttonIndex == 0)
            self->runStartRecovery();
    };
}

CustomAlert::TapButton TopViewTapAlert::tapRecoveryConfirm() {
    return [self = shared_from_this()](CustomAlert&, int buttonIndex) {
        // Button 1 recovers at once. Button 0 only opens the data-initialise question, where
        // button 0 again is needed to start the game.
        if (buttonIndex == 1) {
            self->runStartRecovery();
        } else if (buttonIndex == 0) {
            CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
                "", AppTopViewController::kDataInitializeMessage, self->tapDataInitializeAlert(), "YES",
                "NO");
        }
    };
}
