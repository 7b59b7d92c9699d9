/*
 * Turns the answers to the title screen's requests into its next step: carry on, ask again, show
 * an alert or present the game. A success callback hands the body to a handler, which looks up the
 * screen, keeps the body in receivedData_, reads it as a string dictionary and branches on its
 * status texts. The four flows share receivedData_, so it holds just the latest answer kept.
 * Callbacks capture this holder and look the screen up when they run. A successful game start or
 * recovery stores the callback address, parses its cookies and presents the game screen.
 */
#include "title/TopViewResultRequest.h"

#include "BuildSettings.h"
#include "common/CustomAlert.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/TavrineViewController.h"
#include "net/DeviceIdUtil.h"
#include "net/TavrineCookieManager.h"
#include "net/WebAccessUtil.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/TrackingServices.h"
#include "platform/UserDefaults.h"
#include "title/AppTopViewController.h"

namespace {

// Two characters, a backslash and an n, as they stand in the message text; not a line feed.
constexpr const char* kMaintenanceLineBreak = "\\n";

// constinit rules out initialisation at run time, so the slot is usable however early the first
// call comes.
constinit platform::ProgramSlot<TopViewResultRequest> sharedSlot;

// A missing key gives none, which stays distinct from a key whose text is empty.
std::optional<std::string> valueOf(const StringDictionary& answer, const std::string& key) {
    const auto found = answer.find(key);
    if (found == answer.end())
        return std::nullopt;
    return found->second;
}

// A missing value equals no text at all, so callers need no separate check that the key was there.
bool isText(const std::optional<std::string>& value, const char* text) {
    return value == std::string(text);
}

bool isNonEmpty(const std::optional<std::string>& value) {
    return value && !value->empty();
}

std::string withLineBreaks(std::string message) {
    const std::string marker = kMaintenanceLineBreak;
    // Each replacement shortens the text by one character, and the search goes on just after the
    // new line feed. In a message of a, marker, b the marker is found at 1, and the next search
    // starts at 2, on the b.
    for (std::size_t at = message.find(marker); at != std::string::npos; at = message.find(marker, at + 1))
        message.replace(at, marker.size(), "\n");
    return message;
}

}  // namespace

TopViewResultRequest::TopViewResultRequest(AppTopViewController& target) : target_(target.weakRef()) {}

TopViewResultRequest& TopViewResultRequest::sharedInstance(AppTopViewController& target) {
    // The private constructor is out of reach of std::make_shared, hence the plain new. A
    // shared_ptr must own the instance, because shared_from_this() in the callback makers throws
    // without one.
    return sharedSlot.get(
        [&] { return std::shared_ptr<TopViewResultRequest>(new TopViewResultRequest(target)); });
}

AppTopViewController* TopViewResultRequest::target() const {
    // The downcast holds because the constructor, the one place that sets target_, takes an
    // AppTopViewController. A null link stays null through the cast.
    return static_cast<AppTopViewController*>(target_.get());
}

std::optional<StringDictionary> TopViewResultRequest::getParamDict(platform::Bytes body) {
    // Stored before parsing, so an unreadable body still replaces the previous answer.
    receivedData_ = std::move(body);
    return WebAccessUtil::parseReceiveData(receivedData_);
}

HttpClient::Success TopViewResultRequest::successCheckMaintenanceRequest() {
    return
        [self = shared_from_this()](platform::Bytes body) { self->successCheckMaintenance(std::move(body)); };
}

// A failed request takes the same way on as an answer that reports no maintenance, and shows no
// error.
HttpClient::Failed TopViewResultRequest::failedCheckMaintenanceRequest() {
    return [self = shared_from_this()](const platform::UrlError&) {
        if (AppTopViewController* screen = self->target())
            screen->finishCheckMaintenance();
    };
}

void TopViewResultRequest::successCheckMaintenance(platform::Bytes body) {
    AppTopViewController* screen = target();
    if (!screen)
        return;
    const std::optional<StringDictionary> answer = getParamDict(std::move(body));
    // Only a readable answer with status "1" stops the flow here; an unreadable one, a missing
    // status or any other value lets the title screen go on.
    if (!answer || !isText(valueOf(*answer, "status"), "1")) {
        screen->finishCheckMaintenance();
        return;
    }
    // Read afresh from the kept answer.
    const std::string message =
        withLineBreaks(valueOf(*WebAccessUtil::parseReceiveData(receivedData_), "message").value_or(""));
    screen->endFlow();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(AppTopViewController::kMaintenanceTitle, message,
                                                           {}, kOkButton);
}

HttpClient::Success TopViewResultRequest::successCheckRecoveryData() {
    return [self = shared_from_this()](platform::Bytes body) {
        self->checkRecoveryDataAnswered(std::move(body));
    };
}

HttpClient::Failed TopViewResultRequest::failedCheckRecoveryData() {
    return [self = shared_from_this()](const platform::UrlError&) { self->checkRecoveryDataFailed(); };
}

// Decides between asking again and letting the player go on. The request is repeated until an
// answer is conclusive or the retry limit is used up, and the screen's flags change only after the
// last attempt.
void TopViewResultRequest::checkRecoveryDataAnswered(platform::Bytes body) {
    AppTopViewController* screen = target();
    if (!screen)
        return;
    screen->closeAlert(2);
    const std::optional<StringDictionary> answer = getParamDict(std::move(body));
    bool conclusive = false;
    if (answer) {
        // The screen keeps the three values, with none for a missing key. An unreadable answer
        // leaves those of an earlier attempt in place.
        screen->setCheckOldDataStatus(valueOf(*answer, "status"));
        screen->setCheckOldDataConfirmStatus(valueOf(*answer, "confirm_status"));
        screen->setCheckOldDataSnsId(valueOf(*answer, "sns_id"));
        // Status "0" with confirm status "0" or "1" settles the check. Status "0" with confirm
        // status "2", or with none, counts as open and leads to another request.
        conclusive =
            isText(screen->checkOldDataStatus(), "0") && (isText(screen->checkOldDataConfirmStatus(), "0") ||
                                                          isText(screen->checkOldDataConfirmStatus(), "1"));
    }
    // The comparison includes the limit: counting from 0 with a limit of 2, the counts 0, 1 and 2
    // each allow a repeat, so three requests may follow the first.
    if (!conclusive &&
        screen->recoveryConfirmRequestCount() <= AppTopViewController::kRecoveryConfirmRetryLimit) {
        screen->setRecoveryConfirmRequestCount(screen->recoveryConfirmRequestCount() + 1);
        screen->checkRecoveryDataRequest();
        return;
    }
    // If the start button has not been touched yet, the result is only recorded here and nothing
    // is started.
    screen->setIsNoteTouch(true);
    if (!screen->isTouchNextButton())
        return;
    // Once the retries are used up, a readable answer is enough to start the game, even if it was
    // not conclusive.
    if (answer) {
        screen->GameStart();
    } else {
        // The check gave up on an unreadable answer: nothing more follows from the start button.
        screen->endFlow();
    }
}

// A transport failure is not repeated, unlike an inconclusive answer: it ends the check at once
// with the network alert.
void TopViewResultRequest::checkRecoveryDataFailed() {
    AppTopViewController* screen = target();
    if (!screen)
        return;
    screen->setIsNoteTouch(true);
    if (screen->isTouchNextButton())
        screen->closeAlert(1);
    networkErrorAllert();
}

HttpClient::Success TopViewResultRequest::successStartGame() {
    return [self = shared_from_this()](platform::Bytes body) { self->startGameAnswered(std::move(body)); };
}

HttpClient::Failed TopViewResultRequest::failedStartGame() {
    return [self = shared_from_this()](const platform::UrlError&) {
        if (AppTopViewController* screen = self->target())
            screen->closeAlert(1);
        self->networkErrorAllert();
    };
}

void TopViewResultRequest::startGameAnswered(platform::Bytes body) {
    AppTopViewController* screen = target();
    if (!screen)
        return;
    // Kept directly instead of through getParamDict, so that an empty body can be turned away
    // before parsing.
    receivedData_ = std::move(body);
    screen->closeAlert(1);
    if (receivedData_.empty()) {
        networkErrorAllert();
        return;
    }
    const std::optional<StringDictionary> answer = WebAccessUtil::parseReceiveData(receivedData_);
    // A start without a callback address counts as failed, since startGameSucceeded reads that
    // value without checking for it.
    if (!answer || !isText(valueOf(*answer, "status"), "0") || !isNonEmpty(valueOf(*answer, "call_back"))) {
        networkErrorAllert();
        return;
    }
    startGameSucceeded(*screen, *answer);
}

// Requires an answer with call_back present, as startGameAnswered has checked.
void TopViewResultRequest::startGameSucceeded(AppTopViewController& screen, const StringDictionary& answer) {
    // Must come before the cookie parsing, which reads the address back from the screen.
    screen.setCallbackURL(*valueOf(answer, "call_back"));
    TavrineCookieManager::sharedManager().parseCookieData(screen.callbackURL());
    // Passes none when the answer names no sns_id.
    WebAccessUtil::storeAnswerSnsId(valueOf(answer, "sns_id"));
    if (auto* defaults = platform::current().userDefaults)
        defaults->setString(UserDefaultsKeys::kInstallDate, TavrineCommon::getNowDate("1"));
    sendGameStartConversion();
    setInstallEvent();
    screen.presentGameScreen(TavrineViewController::LoadOptionCallbackPage);
}

HttpClient::Success TopViewResultRequest::successRecoveryData() {
    return [self = shared_from_this()](platform::Bytes body) { self->recoveryDataAnswered(std::move(body)); };
}

HttpClient::Failed TopViewResultRequest::failedRecoveryData() {
    return [self = shared_from_this()](const platform::UrlError&) {
        if (AppTopViewController* screen = self->target())
            screen->closeAlert(2);
        self->networkErrorAllert();
    };
}

// Sorts the answer into three outcomes: recovered, nothing to recover, or a question whether to
// retry.
void TopViewResultRequest::recoveryDataAnswered(platform::Bytes body) {
    AppTopViewController* screen = target();
    if (!screen)
        return;
    screen->closeAlert(2);
    const std::optional<StringDictionary> answer = getParamDict(std::move(body));
    if (!answer) {
        screen->showRetryRecoveryAlert();
        return;
    }
    const std::optional<std::string> status = valueOf(*answer, "status");
    const std::optional<std::string> recoveryStatus = valueOf(*answer, "recovery_status");
    const std::optional<std::string> callback = valueOf(*answer, "call_back");
    // Runs before the status is judged, so the id is handed on for each readable answer, including
    // those that end in the retry question.
    WebAccessUtil::storeAnswerSnsId(valueOf(*answer, "sns_id"));
    if (auto* defaults = platform::current().userDefaults)
        defaults->synchronize();
    // Status "0" with recovery status "1" but no callback address cannot open the game, so it is
    // treated like a failed status. This test also makes the dereference of callback in the next
    // branch valid.
    if (!isText(status, "0") || (isText(recoveryStatus, "1") && !isNonEmpty(callback))) {
        screen->showRetryRecoveryAlert();
    } else if (isText(recoveryStatus, "1")) {
        recoveryDataSucceeded(*screen, *callback);
    } else {
        screen->endFlow();
        CustomAlert::showAlertMessageTapButtonOtherButtonTitle(
            "", AppTopViewController::kNothingToRecoverMessage, {}, kOkButton);
    }
}

// Differs from startGameSucceeded in that no install date is written, and the screen is presented
// before the conversion and install events are sent.
void TopViewResultRequest::recoveryDataSucceeded(AppTopViewController& screen, const std::string& callback) {
    screen.setCallbackURL(callback);
    TavrineCookieManager::sharedManager().parseCookieData(screen.callbackURL());
    screen.presentGameScreen(TavrineViewController::LoadOptionCallbackPage);
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", AppTopViewController::kRestoredMessage, {},
                                                           kOkButton);
    sendGameStartConversion();
    setInstallEvent();
}

// Ending the flow needs the screen; the alert does not.
void TopViewResultRequest::networkErrorAllert() {
    if (AppTopViewController* screen = target())
        screen->endFlow();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kNetworkErrorTitle, kNetworkErrorMessage, {},
                                                           kOkButton);
}

void TopViewResultRequest::setInstallEvent() {
    auto* service = platform::current().installAttribution;
    // A platform may supply no attribution service; the event is then dropped silently.
    if (!service)
        return;
    platform::InstallAttributionEvent event;
    event.eventToken = BuildSettings::kInstallAttributionInstallEventToken;
    event.callbackParameters["VID"] = DeviceIdUtil::getDeviceId();
    service->trackEvent(event);
}

void TopViewResultRequest::sendGameStartConversion() {
    if (auto* service = platform::current().adConversion) {
        service->sendEvent(BuildSettings::kAdConversionAccessCode,
                           AppTopViewController::kGameStartActionCode);
    }
}
