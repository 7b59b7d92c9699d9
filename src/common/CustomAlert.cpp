/*
 * Builds alerts with no, one or two buttons, shows them through the platform's alert center and
 * keeps one program-wide as the current alert. The showAlertMessage functions create an alert,
 * make it current and show it, while the init functions only create it and leave the rest to the
 * caller. A tap returns through the callback that show() hands over and ends in the caller's
 * TapButton.
 */
#include "common/CustomAlert.h"

#include <utility>

#include "platform/Platform.h"
#include "platform/ProgramState.h"

namespace {

// The tag decides whether a tap is passed on: an alert tagged "1" drops it.
constexpr const char* kTagWithoutButtons = "1";
constexpr const char* kTagWithButtons = "2";

// The one program-wide current alert.
constinit platform::ProgramSlot<std::shared_ptr<CustomAlert>> currentAlertSlot;

}  // namespace

CustomAlert::CustomAlert(std::string title, std::string message, std::vector<std::string> buttons,
                         std::string tag, TapButton tapButton)
    : title_(std::move(title)),
      message_(std::move(message)),
      buttons_(std::move(buttons)),
      tag_(std::move(tag)),
      tapButton_(std::move(tapButton)) {}

std::shared_ptr<CustomAlert> CustomAlert::initWithTitleMessage(const std::string& title,
                                                               const std::string& message) {
    // Owned by a shared_ptr from the start, because show() calls shared_from_this(), which throws
    // on an object without such an owner.
    return std::shared_ptr<CustomAlert>(new CustomAlert(title, message, {}, kTagWithoutButtons, {}));
}

std::shared_ptr<CustomAlert> CustomAlert::initWithTitleMessageTapButtonOtherButtonTitle(
    const std::string& title, const std::string& message, TapButton tapButton,
    const std::string& otherTitle) {
    return std::shared_ptr<CustomAlert>(
        new CustomAlert(title, message, {otherTitle}, kTagWithButtons, std::move(tapButton)));
}

std::shared_ptr<CustomAlert> CustomAlert::initWithTitleMessageTapButtonCancelButtonTitleOtherButtonTitle(
    const std::string& title, const std::string& message, TapButton tapButton, const std::string& cancelTitle,
    const std::string& otherTitle) {
    // The order of the list counts: the cancel title is at position 0, the other title at 1.
    return std::shared_ptr<CustomAlert>(
        new CustomAlert(title, message, {cancelTitle, otherTitle}, kTagWithButtons, std::move(tapButton)));
}

void CustomAlert::makeCurrent(std::shared_ptr<CustomAlert> alert) {
    // The alert replaced here is not dismissed, and closeAlert() no longer reaches it. An empty
    // pointer leaves closeAlert() with nothing to do.
    currentAlertSlot.get() = std::move(alert);
}

void CustomAlert::showAlertMessage(const std::string& title, const std::string& message) {
    auto alert = initWithTitleMessage(title, message);
    // Made current before it is shown, so that code run during show() already finds it through
    // currentAlert().
    makeCurrent(alert);
    alert->show();
}

void CustomAlert::showAlertMessageTapButtonOtherButtonTitle(const std::string& title,
                                                            const std::string& message, TapButton tapButton,
                                                            const std::string& otherTitle) {
    auto alert =
        initWithTitleMessageTapButtonOtherButtonTitle(title, message, std::move(tapButton), otherTitle);
    makeCurrent(alert);
    alert->show();
}

void CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(const std::string& title,
                                                                             const std::string& message,
                                                                             TapButton tapButton,
                                                                             const std::string& cancelTitle,
                                                                             const std::string& otherTitle) {
    auto alert = initWithTitleMessageTapButtonCancelButtonTitleOtherButtonTitle(
        title, message, std::move(tapButton), cancelTitle, otherTitle);
    makeCurrent(alert);
    // Comes before the alignment because show() sets alertId_. Without an alert center the id
    // stays empty, and the alignment is skipped.
    alert->show();
    // The recovery prompt is a long text of several paragraphs that reads badly centred.
    if (message.starts_with(kRecoveryPromptPrefix) && alert->alertId_)
        platform::current().alertCenter->setMessageLeftAligned(*alert->alertId_, true);
}

void CustomAlert::closeAlert() {
    const auto& alert = currentAlertSlot.get();
    if (!alert || !alert->alertId_)
        return;
    // The slot is not emptied here, so currentAlert() can still return the alert after it was
    // closed.
    platform::current().alertCenter->dismiss(*alert->alertId_);
}

std::shared_ptr<CustomAlert> CustomAlert::currentAlert() {
    return currentAlertSlot.get();
}

void CustomAlert::show() {
    auto* center = platform::current().alertCenter;
    if (!center)
        return;
    // The callback holds a shared_ptr to the alert, so the alert outlives its place in the slot
    // for as long as the callback is kept. Showing again overwrites the id of the earlier showing.
    alertId_ = center->show(title_, message_, buttons_, [self = shared_from_this()](int buttonIndex) {
        self->alertViewClickedButtonAtIndex(buttonIndex);
    });
}

void CustomAlert::alertViewClickedButtonAtIndex(int buttonIndex) {
    // Tested before the call because an alert with buttons may have been given an empty TapButton.
    if (tag_ != kTagWithoutButtons && tapButton_)
        tapButton_(*this, buttonIndex);
}
