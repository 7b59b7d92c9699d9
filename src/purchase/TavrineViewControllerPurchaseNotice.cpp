// The max-retry notice of a purchase that no report got through, and the problem report.

#include <optional>
#include <string>

#include "common/CustomAlert.h"
#include "common/UserDefaultsKeys.h"
#include "game/NativeAnswerTable.h"
#include "game/TavrineViewController.h"
#include "platform/Bundle.h"
#include "platform/PaymentQueue.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "purchase/PurchaseJson.h"

namespace {

constexpr const char* kPostIdMaxRetryNotice = "5";
constexpr const char* kPostIdProblemReport = "11";
constexpr const char* kMaxRetryNoticePath = "charge/max_retry_notify";
constexpr const char* kProblemReportPath = "ios_app/problem_report";
constexpr std::int32_t kNoticeSends = 5;

constexpr const char* kFinalTitle = "通信エラー";
constexpr const char* kFinalMessage = "タスクを終了して、もう一度アプリを起動してください。";
constexpr const char* kOkButton = "OK";

void showFinalAlert() {
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kFinalTitle, kFinalMessage, nullptr, kOkButton);
}

std::optional<std::string> storedText(const char* key) {
    return platform::current().userDefaults->stringForKey(key);
}

}  // namespace

// The transaction stays unfinished until a server has taken the purchase: here the platform server, by
// answering the notice with a final status. Until then the next launch reports it again.
void TavrineViewController::paymentConnectionErrorFinish() {
    native_.connected = true;
    purchase_.requestCount = 0;
    if (!postMaxRetryNotify())
        retryConnectionMaxRetryNotify();
}

platform::UrlConnection* TavrineViewController::postMaxRetryNotify() {
    native_.postId = kPostIdMaxRetryNotice;
    const std::string chargeId =
        getUChargeInfoId(purchase_.chargeInfoId).value_or(platform::Text::kAbsentObject);
    return startNativePost(handOver_.tvxPfUrl + kMaxRetryNoticePath,
                           std::string("u_charge_info_id=") + chargeId);
}

// A notice that cannot even be made counts as one that got no answer.
void TavrineViewController::retryConnectionMaxRetryNotify() {
    if (++purchase_.requestCount < kNoticeSends) {
        native_.connected = true;
        if (!postMaxRetryNotify())
            retryConnectionMaxRetryNotify();
        return;
    }
    showFinalAlert();
    endPurchaseReport();
}

// Only a status other than "1" is the platform server's final word; an answer without one (an error page)
// has taken nothing and is sent again like an empty one.
void TavrineViewController::responseMaxRetryNotify(const std::optional<std::string>& status) {
    if (!status || *status == "1") {
        retryConnectionMaxRetryNotify();
        return;
    }
    finishTransaction();
    showFinalAlert();
    endPurchaseReport();
}

// Its caller has set `connected` and "udLogFlag"; without a connection the flag clears at once.
void TavrineViewController::postProblemReport() {
    native_.postId = kPostIdProblemReport;
    auto* queue = platform::current().paymentQueue;
    const std::size_t pending = queue ? queue->transactions().size() : 0;
    const bool any = pending > 0;
    const auto* bundle = platform::current().bundle;
    const std::string json = PurchaseJson::object({
        {"product_id", any ? getProductId(std::string("blank")) : std::string("blank")},
        {"sns_id", storedText(UserDefaultsKeys::kSnsId)},
        {"u_charge_info_id", any ? getUChargeInfoId(std::string("0")) : std::string("0")},
        {"rest_transaction_count", std::to_string(pending)},
        {"app_version", bundle ? std::optional(bundle->infoDictionary().shortVersion) : std::nullopt},
        {"app_id", handOver_.appId},
        {"action_type", any ? storedText(UserDefaultsKeys::kActionType) : std::string("0")},
        {"response_type", any ? storedText(UserDefaultsKeys::kResponseType) : std::string("0")},
    });
    if (!startNativePost(handOver_.tvxPfUrl + kProblemReportPath, "send_data=" + json))
        native_.connected = false;
}

namespace {

std::optional<std::string> statusOf(const StringDictionary& answer) {
    const auto found = answer.find("status");
    return found == answer.end() ? std::nullopt : std::optional(found->second);
}

// The notice is sent again after an empty answer, a failure and an answer that cannot be read. The
// problem report's answer changes nothing beyond what every answer does.
const NativeAnswerTable::Registration kNoticeAnswers{
    {kPostIdMaxRetryNotice,
     {.answered = [](TavrineViewController& screen,
                     const StringDictionary& answer) { screen.responseMaxRetryNotify(statusOf(answer)); },
      .retried = [](TavrineViewController& screen) { screen.retryConnectionMaxRetryNotify(); },
      .unreadable = [](TavrineViewController& screen) { screen.retryConnectionMaxRetryNotify(); }}},
    {kPostIdProblemReport, {}},
};

}  // namespace
