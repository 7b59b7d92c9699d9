/*
 * Takes a tap on the title screen through a maintenance check to the action behind the button, and
 * sends the requests this needs. A tap claims the flow, records its button and posts the check;
 * finishCheckMaintenance() later looks the recorded button up and runs its process. The pending
 * button is the link between these two steps, so it has to be set before the request goes out. The
 * next button may first ask for recovery data, and GameStart() then either prompts for a recovery
 * or requests the start.
 */
#include <array>
#include <utility>

#include "common/CustomAlert.h"
#include "game/TavrineViewController.h"
#include "net/HttpClient.h"
#include "net/HttpRequestSetting.h"
#include "platform/Text.h"
#include "title/AppTopViewController.h"
#include "title/TopViewResultRequest.h"
#include "title/TopViewTapAlert.h"

namespace {

// Each kind goes to setRequest() together with its own pair of result handlers, so a kind and its
// handlers have to change together.
constexpr int kKindGameStart = 7;
constexpr int kKindRecoveryCheck = 8;
constexpr int kKindRecovery = 9;
constexpr int kKindMaintenanceCheck = 16;
// Both questions below pass YES as the cancel title and NO as the other title, so swapping them
// changes the place each answer comes from.
constexpr const char* kYes = "YES";
constexpr const char* kNo = "NO";

}  // namespace

// A refused beginFlow() drops the tap, which leaves the button recorded for the running flow as it
// is.
void AppTopViewController::tapNextButton() {
    if (!beginFlow())
        return;
    setPendingTitleButton(PendingNext);
    postMaintenanceCheck();
}

void AppTopViewController::tapTransferButton() {
    if (!beginFlow())
        return;
    setPendingTitleButton(PendingTransfer);
    postMaintenanceCheck();
}

void AppTopViewController::tapRecoveryButton() {
    if (!beginFlow())
        return;
    setPendingTitleButton(PendingRecovery);
    postMaintenanceCheck();
}

void AppTopViewController::postHttpRequestSuccessRequestFailedRequest(
    const StringDictionary& settings, std::function<void(platform::Bytes)> success,
    std::function<void(const platform::UrlError&)> failed) {
    HttpClient::sharedHttpClient().requestSuccessFailedAppId(settings, std::move(success), std::move(failed),
                                                             appId());
}

void AppTopViewController::postMaintenanceCheck() {
    postHttpRequestSuccessRequestFailedRequest(
        services_.requestSettingManager->setRequest(kKindMaintenanceCheck),
        services_.requestResultManager->successCheckMaintenanceRequest(),
        services_.requestResultManager->failedCheckMaintenanceRequest());
}

void AppTopViewController::checkRecoveryDataRequest() {
    postHttpRequestSuccessRequestFailedRequest(
        services_.requestSettingManager->setRequest(kKindRecoveryCheck),
        services_.requestResultManager->successCheckRecoveryData(),
        services_.requestResultManager->failedCheckRecoveryData());
}

void AppTopViewController::sendGetRequestGameStart() {
    postHttpRequestSuccessRequestFailedRequest(services_.requestSettingManager->setRequest(kKindGameStart),
                                               services_.requestResultManager->successStartGame(),
                                               services_.requestResultManager->failedStartGame());
}

void AppTopViewController::postRecovery() {
    postHttpRequestSuccessRequestFailedRequest(services_.requestSettingManager->setRequest(kKindRecovery),
                                               services_.requestResultManager->successRecoveryData(),
                                               services_.requestResultManager->failedRecoveryData());
}

void AppTopViewController::finishCheckMaintenance() {
    using Process = void (AppTopViewController::*)();
    // Adding a title button takes a row here besides its tap handler; a button without a row ends
    // in endFlow() below.
    static constexpr std::array<std::pair<std::int32_t, Process>, 3> kProcesses{{
        {PendingNext, &AppTopViewController::nextButtonProcess},
        {PendingTransfer, &AppTopViewController::transferButtonProcess},
        {PendingRecovery, &AppTopViewController::recoveryButtonProcess},
    }};
    for (const auto& [button, process] : kProcesses) {
        if (button == pendingTitleButton()) {
            (this->*process)();
            return;
        }
    }
    // No process fits the recorded button, so the flow claimed by the tap is given back here.
    endFlow();
}

void AppTopViewController::nextButtonProcess() {
    recovery_.isTouchNextButton = true;
    session_.transfer = false;
    CustomAlert::showAlertMessage("", kGameStartingMessage);
    // With an empty status the recovery check goes out first; otherwise GameStart() decides from
    // the status at hand.
    if (recovery_.checkOldDataStatus == std::string()) {
        recovery_.recoveryConfirmRequestCount = 1;
        checkRecoveryDataRequest();
    } else {
        GameStart();
    }
}

void AppTopViewController::transferButtonProcess() {
    session_.transfer = true;
    presentGameScreen(TavrineViewController::LoadOptionCallbackPage);
}

void AppTopViewController::recoveryButtonProcess() {
    session_.transfer = false;
    // The flow ends before the question appears, so it is not held while the player decides.
    endFlow();
    CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
        "", kRecoveryQuestionMessage, services_.tapAlertManager->tapRestoreDataAlert(), kYes, kNo);
}

// Both values must be "0" for the prompt: "0" with "1", or "1" with "0", goes straight to the
// start request.
void AppTopViewController::GameStart() {
    if (recovery_.checkOldDataStatus == std::string("0") &&
        recovery_.checkOldDataConfirmStatus == std::string("0")) {
        // Kind 1 closes the starting message put up by nextButtonProcess(), so the prompt does not
        // appear on top of it.
        closeAlert(1);
        showRecoveryPrompt();
        return;
    }
    sendGetRequestGameStart();
}

void AppTopViewController::showRecoveryPrompt() {
    // The id goes in as the format puts an object in a text, so an answer without one reads "(ID:(null))".
    const std::string message = std::string(CustomAlert::kRecoveryPromptPrefix) +
                                recovery_.checkOldDataSnsId.value_or(platform::Text::kAbsentObject) +
                                kRecoveryPromptSuffix;
    endFlow();
    CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
        "", message, services_.tapAlertManager->tapRecoveryConfirm(), kStartOverButton, kRecoverButton);
}

void AppTopViewController::startRecovery() {
    CustomAlert::showAlertMessage("", kRecoveringMessage);
    postRecovery();
}

void AppTopViewController::showRetryRecoveryAlert() {
    endFlow();
    CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
        "", kRetryRecoveryMessage, services_.tapAlertManager->tapRestoreDataAlert(), kYes, kNo);
}

// Kinds 1 and 2 close the alert; with another kind the call does nothing.
void AppTopViewController::closeAlert(int kind) {
    if (kind == 1 || kind == 2)
        CustomAlert::closeAlert();
}
