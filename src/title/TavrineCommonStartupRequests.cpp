/*
 * Sends the startup requests to the platform server and lets each answer decide what follows. The
 * popup request leads to the app start request whether it finishes or fails, and a finished app
 * start can lead to terminal registration, which is resent a limited number of times; the session
 * check runs apart from this chain. Each request is its own connection delegate and is kept alive
 * by the shared outstanding list until its connection ends. Statuses and popup ids from the
 * answers stay in process-wide state for the getters.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/NotificationNames.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "net/DeviceIdUtil.h"
#include "net/TavrineCookieManager.h"
#include "net/WebAccessUtil.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UrlLoader.h"
#include "platform/UserDefaults.h"

// The kinds are the texts the platform's request table knows the requests by.
namespace {

constexpr const char* kKindSessionCheck = "18";
constexpr const char* kKindPopup = "15";
constexpr const char* kKindAppStart = "6";
constexpr const char* kKindTerminal = "4";
constexpr const char* kLaunchCallKind = "0";
// A registration series gives up after its first send and 4 resends.
constexpr int kTerminalSends = 5;

}  // namespace

// One request together with its connection and the answer collected so far. The callbacks hand
// over to the static functions of TavrineCommon, which pick the handler by kind. The connection
// holds a plain reference back to this object, so the object must outlive it.
struct TavrineCommon::StartupRequest : platform::UrlConnectionDelegate {
    std::string kind;
    std::string buffer;
    std::string pfUrl;
    std::string appId;
    std::string callKind;
    // Sends of this registration's series after the first.
    int terminalRetryCount = 0;
    std::unique_ptr<platform::UrlConnection> connection;

    void connectionDidReceiveResponse(const platform::UrlResponse& response) override {
        // Clearing first drops any bytes left from an earlier response on the same connection,
        // before the buffer is prepared for this one.
        TavrineCommon::connectionDidReceiveResponse(*this);
        platform::startBuffer(buffer, response);
    }
    void connectionDidReceiveData(const platform::Bytes& chunk) override {
        TavrineCommon::connectionDidReceiveData(*this, chunk);
    }
    void connectionDidFinishLoading() override { TavrineCommon::connectionDidFinishLoading(*this); }
    // The error itself is dropped: the fail handlers act the same way whatever the cause was.
    void connectionDidFailWithError(const platform::UrlError&) override {
        TavrineCommon::connectionDidFailWithError(*this);
    }
};

namespace {

using StartupRequest = TavrineCommon::StartupRequest;

// The two statuses hold these starting values until a session check answer that can be parsed
// replaces them; the popup ids start out absent.
struct StartupState {
    std::vector<std::shared_ptr<StartupRequest>> outstanding;
    std::optional<std::string> sessionCheckStatus = "0";
    std::optional<std::string> memberStatus = "1";
    std::optional<nlohmann::json> popupIds;
};

constinit platform::ProgramSlot<StartupState> startupStateSlot;

StartupState& startupState() {
    return startupStateSlot.get();
}

// Leaves the call kind empty and the retry count at 0. The session check and the registration set
// their own value before sending.
std::shared_ptr<StartupRequest> makeRequest(const char* kind, const std::string& pfUrl,
                                            const std::string& appId) {
    auto request = std::make_shared<StartupRequest>();
    request->kind = kind;
    request->pfUrl = pfUrl;
    request->appId = appId;
    return request;
}

// Starts the connection; false when none could be made.
bool send(const std::shared_ptr<StartupRequest>& request, const std::string& url,
          const std::optional<std::string>& body) {
    auto* loader = platform::current().urlLoader;
    if (!loader)
        return false;
    platform::UrlRequest http;
    http.url = url;
    http.method = "POST";
    http.headers.emplace_back("User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                                WebAccessUtil::getCustomUserAgentString(request->appId));
    http.body = body;
    // The request is passed as the delegate by reference, so it must stay at this address while
    // the connection lives.
    request->connection = loader->openConnection(http, *request);
    if (!request->connection)
        return false;
    // This entry keeps the request alive once the caller's pointer is gone. A request whose
    // connection could not be made is not listed and gets no handler call from here.
    startupState().outstanding.push_back(request);
    return true;
}

// Takes the request off the outstanding list. Its connection is still calling it, so it is released on a
// later turn of the loop rather than here.
void retire(StartupRequest& request) {
    auto& outstanding = startupState().outstanding;
    auto found = std::find_if(outstanding.begin(), outstanding.end(),
                              [&request](const auto& entry) { return entry.get() == &request; });
    if (found == outstanding.end())
        return;
    // Moving the pointer out before the erase keeps the request alive through the rest of the
    // callback. The posted empty function then holds the last listed reference, and the request
    // and its connection go when the loop drops that function. Handlers may therefore still use
    // the request after this returns.
    std::shared_ptr<StartupRequest> kept = std::move(*found);
    outstanding.erase(found);
    platform::current().runLoop->post([kept] {});
}

void postNotification(const char* name) {
    if (auto* center = platform::current().notificationCenter)
        center->postNotification(name);
}

// Each send builds a new request carrying its place in the series: 0 for the first send, 1 for the
// first resend.
bool sendTerminalRegistration(const std::string& pfUrl, const std::string& appId, int retryCount) {
    auto request = makeRequest(kKindTerminal, pfUrl, appId);
    request->terminalRetryCount = retryCount;
    const std::string body = "terminal_key=" + DeviceIdUtil::getDeviceId() + "&app_id=" + appId;
    return send(request, pfUrl + "ios_app/terminalRegistRequest", body);
}

// The text the platform gives a JSON value with the format "%@".
std::string valueText(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_null())
        return "<null>";
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole floats lose their decimal part, so 3.0 gives "3". The limit of 1e15 keeps the
        // value well inside the range of long long, where the cast is defined.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
    }
    return value.dump();
}

// The popup answer is read by the JSON reader itself, because its ids are kept as JSON.
void readPopupAnswer(const std::string& body) {
    if (!platform::Text::isValidUtf8(body))
        return;
    auto& state = startupState();
    // JSON text never holds a NUL byte, while the JSON reader would take one for the end of its input: a
    // body with one is no JSON, as every answer reader of the system sees it.
    const auto answer = body.find('\0') == std::string::npos
                            ? nlohmann::json::parse(body, nullptr, false)
                            : nlohmann::json(nlohmann::json::value_t::discarded);
    if (answer.is_discarded()) {
        state.popupIds.reset();
        return;
    }
    if (!answer.is_object())
        return;
    const auto status = answer.find("status");
    const std::string statusText =
        status == answer.end() ? platform::Text::kAbsentObject : valueText(*status);
    const auto ids = answer.find("pop_up_id");
    // Stored before the notification is posted, so an observer that calls getPopupId finds the new
    // ids. An explicit null in the answer is kept as a JSON null, which differs from no ids.
    state.popupIds = ids == answer.end() ? std::nullopt : std::optional<nlohmann::json>(*ids);
    if (statusText == "0")
        postNotification(NotificationNames::kPopupOpen);
}

// Tells a missing key from one with an empty text, a difference the callers rely on.
std::optional<std::string> entry(const StringDictionary& answer, const char* key) {
    const auto found = answer.find(key);
    return found == answer.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// An answer that cannot be parsed leaves both statuses as they were, while a parsed one that lacks
// a key sets that status to none. The state is updated before the notification, so observers read
// the new values.
void finishSessionCheck(StartupRequest& request) {
    if (const auto answer = WebAccessUtil::parseReceiveData(request.buffer)) {
        auto& state = startupState();
        state.sessionCheckStatus = entry(*answer, "status");
        state.memberStatus = entry(*answer, "member_status");
    }
    if (request.callKind == kLaunchCallKind)
        postNotification(NotificationNames::kSessionCheck);
}

// Posts the same notification as a finished check, so a launch waiting for it goes on; the
// statuses keep their previous values.
void failSessionCheck(StartupRequest& request) {
    if (request.callKind == kLaunchCallKind)
        postNotification(NotificationNames::kSessionCheck);
}

// The popup notification, if there is one, is posted before the app start request is sent.
void finishPopup(StartupRequest& request) {
    readPopupAnswer(request.buffer);
    TavrineCommon::getRequestAppStart(request.pfUrl, request.appId);
}

void failPopup(StartupRequest& request) {
    TavrineCommon::getRequestAppStart(request.pfUrl, request.appId);
}

// A key the answer lacks keeps what is stored, so a sparse answer neither forgets the player's sns id
// nor a log flag the game screen still acts on. An sns id that the user agent cannot carry keeps the
// stored one too.
void storeAppStartAnswer(const StringDictionary& answer) {
    auto* defaults = platform::current().userDefaults;
    if (const auto logFlag = entry(answer, "log_flag"))
        defaults->setString(UserDefaultsKeys::kLogFlag, *logFlag);
    // An id of "0" is passed over just like a missing key, so the stored id stays.
    if (const auto snsId = entry(answer, "sns_id"); snsId && *snsId != "0")
        WebAccessUtil::storeAnswerSnsId(snsId);
}

// An answer that cannot be parsed stores nothing but does not end the chain: whether registration
// follows depends on the guest uid alone.
void finishAppStart(StartupRequest& request) {
    if (const auto answer = WebAccessUtil::parseReceiveData(request.buffer))
        storeAppStartAnswer(*answer);
    const auto guestUid = TavrineCookieManager::sharedManager().getGuestUid();
    if (guestUid != std::optional<std::string>(""))
        TavrineCommon::postVIDToTavrine(request.pfUrl, request.appId);
}

// Nothing follows a failed app start, so the chain ends here without registration. The empty
// function is still needed because the dispatcher calls the table's entry without a null test.
void failAppStart(StartupRequest&) {}

// Only a parsed answer with status "0" ends the series as a success; a missing status counts as a
// failure, like an unreadable body.
void finishTerminal(StartupRequest& request) {
    const auto answer = WebAccessUtil::parseReceiveData(request.buffer);
    if (!answer || entry(*answer, "status") != std::optional<std::string>("0"))
        TavrineCommon::retryConnectionTavrineDeviceId(request);
}

void failTerminal(StartupRequest& request) {
    TavrineCommon::retryConnectionTavrineDeviceId(request);
}

struct KindHandlers {
    void (*finish)(StartupRequest&);
    void (*fail)(StartupRequest&);
};

// The keys are strings, so a kind is matched by its text and not by the address of the constant. A
// new kind needs a row here, or its answers are dropped after the request is retired.
const KindHandlers* handlersFor(const std::string& kind) {
    static const std::map<std::string, KindHandlers> handlers = {
        {kKindSessionCheck, {finishSessionCheck, failSessionCheck}},
        {kKindPopup, {finishPopup, failPopup}},
        {kKindAppStart, {finishAppStart, failAppStart}},
        {kKindTerminal, {finishTerminal, failTerminal}},
    };
    const auto found = handlers.find(kind);
    return found == handlers.end() ? nullptr : &found->second;
}

}  // namespace

void TavrineCommon::postRequestSessionCheck(const std::string& pfUrl, const std::string& appId,
                                            const std::string& callKind) {
    auto request = makeRequest(kKindSessionCheck, pfUrl, appId);
    request->callKind = callKind;
    const bool sent = send(request, pfUrl + "ios_app/session_check", "call_kind=" + callKind);
    // When no connection was made, no delegate call will come, so the launch notification is
    // posted here. A launch check thus posts it whether it finishes, fails or cannot start.
    if (!sent && callKind == kLaunchCallKind)
        postNotification(NotificationNames::kSessionCheck);
}

// When the popup is not open, the chain is entered one step later, at app start. Otherwise the
// popup's finish or fail handler takes that step.
void TavrineCommon::postRequestPopup(const std::string& pfUrl, const std::string& appId) {
    if (!isPopupOpen()) {
        getRequestAppStart(pfUrl, appId);
        return;
    }
    send(makeRequest(kKindPopup, pfUrl, appId), pfUrl + "ios_app/pop_up_request", "app_id=" + appId);
}

// Sent as a POST like the others, despite the name, but without a body: the app id travels in the
// URL.
void TavrineCommon::getRequestAppStart(const std::string& pfUrl, const std::string& appId) {
    send(makeRequest(kKindAppStart, pfUrl, appId), pfUrl + "ios_app/appStartingNotify?app_id=" + appId,
         std::nullopt);
}

void TavrineCommon::postVIDToTavrine(const std::string& pfUrl, const std::string& appId) {
    sendTerminalRegistration(pfUrl, appId, 0);
}

// Resends at once, without a delay. The counts 0 to 4 are sent; when the send with count 4 fails,
// the next count is 5, which is not below the limit, and the series stops.
void TavrineCommon::retryConnectionTavrineDeviceId(const StartupRequest& failed) {
    const int retryCount = failed.terminalRetryCount + 1;
    if (retryCount < kTerminalSends)
        sendTerminalRegistration(failed.pfUrl, failed.appId, retryCount);
}

std::optional<nlohmann::json> TavrineCommon::getPopupId() {
    return startupState().popupIds;
}

std::optional<std::string> TavrineCommon::getSessionCheckStatus() {
    return startupState().sessionCheckStatus;
}

std::optional<std::string> TavrineCommon::getMemberStatus() {
    return startupState().memberStatus;
}

// Counts requests whose connection has started and has neither finished nor failed. A retired
// request that still waits for its release is not included.
std::size_t TavrineCommon::outstandingStartupRequests() {
    return startupState().outstanding.size();
}

void TavrineCommon::connectionDidReceiveResponse(StartupRequest& request) {
    request.buffer.clear();
}

void TavrineCommon::connectionDidReceiveData(StartupRequest& request, const std::string& data) {
    request.buffer += data;
}

// Retiring comes first, so the finished request is already off the list when its handler starts
// the next one. The reference stays valid because the release waits for a later turn of the loop.
void TavrineCommon::connectionDidFinishLoading(StartupRequest& request) {
    retire(request);
    if (const auto* handlers = handlersFor(request.kind))
        handlers->finish(request);
}

void TavrineCommon::connectionDidFailWithError(StartupRequest& request) {
    retire(request);
    if (const auto* handlers = handlersFor(request.kind))
        handlers->fail(request);
}
