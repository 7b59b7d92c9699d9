// The purchase command, the product look-up, the charge-start history and the stored purchase.

#include <algorithm>
#include <optional>
#include <string>

#include "common/Base64EncDec.h"
#include "common/CustomAlert.h"
#include "common/UserDefaultsKeys.h"
#include "game/NativeAnswerTable.h"
#include "game/TavrineViewController.h"
#include "net/CoreDataManager.h"
#include "net/UserRecordNames.h"
#include "net/WebAccessUtil.h"
#include "platform/Bundle.h"
#include "platform/PaymentQueue.h"
#include "platform/Platform.h"
#include "platform/ProductRequestFactory.h"
#include "platform/ProgressOverlay.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/WebOrigin.h"
#include "purchase/PurchaseJson.h"

namespace {

constexpr const char* kChargeRequestCommand = "http://tavrine/chargeRequest";
constexpr const char* kSendDataKey = "send_data";
constexpr const char* kPostIdChargeStartHistory = "10";
constexpr const char* kChargeStartHistoryPath = "ios_app/charge_start_history";

constexpr const char* kSnsIdAttribute = "e_sns_id";
constexpr const char* kChargeInfoIdAttribute = "e_u_charge_info_id";
constexpr const char* kProductIdAttribute = "e_product_id";
constexpr const char* kCallbackUrlAttribute = "e_payment_callback_url";

constexpr const char* kErrorTitle = "エラー";
constexpr const char* kNotAllowedMessage = "購入が許可されていません。";
constexpr const char* kRestrictedMessage = "アプリ内課金が制限されています。";
constexpr const char* kOkButton = "OK";

// The members of the payload's JSON object, each as its text, read as the answers of the servers are (nesting
// bounded); none when the text does not decode to UTF-8 JSON, and no members for one that is no object.
std::optional<StringDictionary> payloadMembers(const std::string& url) {
    std::string payload =
        platform::Text::removingAll(url, std::string(kChargeRequestCommand) + "?" + kSendDataKey + "=");
    std::replace(payload.begin(), payload.end(), '_', '+');
    const auto bytes = Base64EncDec::dataWithBase64String(payload);
    return bytes ? WebAccessUtil::parseReceiveData(*bytes) : std::nullopt;
}

std::optional<std::string> memberText(const std::optional<StringDictionary>& members, const char* key) {
    if (!members)
        return std::nullopt;
    const auto found = members->find(key);
    return found == members->end() ? std::nullopt : std::optional(found->second);
}

platform::RecordPtr userRecordRow() {
    const auto rows = CoreDataManager::getInstance(UserRecordNames::kModel)
                          .selectWhere(UserRecordNames::kEntity, std::nullopt);
    if (!rows || rows->empty())
        return nullptr;
    return rows->front();
}

// The text form of the attribute of the first row (absent when unset); the fallback only without a row.
std::optional<std::string> storedValue(const char* attribute, const std::optional<std::string>& fallback) {
    const platform::RecordPtr row = userRecordRow();
    if (!row)
        return fallback;
    return row->valueForKey(attribute);
}

}  // namespace

// The helpers of the purchase command.
struct TavrineViewController::PurchaseSteps {
    // Ends a purchase that cannot go on as an invalid product does: nothing is bought, the overlay goes and
    // the first page is loaded again.
    static void endWithNotAllowed(TavrineViewController& screen);
};

// The report goes only to the game site's own origin: a report address elsewhere would hand the player's
// purchase to another party.
bool TavrineViewController::isOnSiteOrigin(const std::optional<std::string>& url) const {
    const auto decoded = url ? platform::Text::removingPercentEncoding(*url) : std::nullopt;
    const auto origin = decoded ? platform::WebOrigin::of(*decoded) : std::nullopt;
    return origin && origin == platform::WebOrigin::of(handOver_.siteUrl);
}

void TavrineViewController::showPurchaseOverlay() {
    if (auto* overlay = platform::current().progressOverlay)
        overlay->show();
}

void TavrineViewController::dismissPurchaseOverlay() {
    if (auto* overlay = platform::current().progressOverlay)
        overlay->dismiss();
}

// ---------------------------------------------------------------------------------------------------
// The purchase command.

void TavrineViewController::chargeRequest(const std::string& url) {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(UserDefaultsKeys::kActionType, "1");
    defaults.synchronize();
    setLeftoverTransactionMode(false);
    purchase_.requestCount = 0;
    showPurchaseOverlay();
    const auto members = payloadMembers(url);
    purchase_.chargeInfoId = memberText(members, "u_charge_info_id");
    purchase_.snsId = memberText(members, "sns_id");
    purchase_.productId = memberText(members, "product_id");
    purchase_.callbackUrl = memberText(members, "call_back");
    // A payload that gives no report address on the game site (no values at all, say) buys nothing, since
    // the purchase could never be reported; the stored purchase of an earlier command stays as it was.
    if (!isOnSiteOrigin(purchase_.callbackUrl)) {
        PurchaseSteps::endWithNotAllowed(*this);
        return;
    }
    savePaymentData();
    chargeCoin(purchase_.productId);
}

void TavrineViewController::PurchaseSteps::endWithNotAllowed(TavrineViewController& screen) {
    screen.finishLoadSetting();
    dismissPurchaseOverlay();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kErrorTitle, kNotAllowedMessage, nullptr,
                                                           kOkButton);
    screen.DisplaySitetop();
}

void TavrineViewController::chargeCoin(const std::optional<std::string>&) {
    if (canCharge())
        requestProductData();
}

bool TavrineViewController::canCharge() {
    auto* queue = platform::current().paymentQueue;
    if (queue && queue->canMakePayments())
        return true;
    finishLoadSetting();
    dismissPurchaseOverlay();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(kErrorTitle, kRestrictedMessage, nullptr,
                                                           kOkButton);
    return false;
}

// The request is kept only so that a released screen is never called back.
void TavrineViewController::requestProductData() {
    auto* factory = platform::current().productRequestFactory;
    purchase_.productRequest = factory && purchase_.productId
                                   ? factory->makeProductsRequest({*purchase_.productId}, *this)
                                   : nullptr;
    if (!purchase_.productRequest) {
        PurchaseSteps::endWithNotAllowed(*this);
        return;
    }
    purchase_.productRequest->start();
}

// An answer without products, like a failed request, ends the purchase as an invalid product does instead
// of leaving the overlay up for good.
void TavrineViewController::productsRequestDidReceiveResponse(platform::StoreRequest&,
                                                              const platform::ProductsResponse& response) {
    if (!response.invalidProductIdentifiers.empty() || response.products.empty()) {
        PurchaseSteps::endWithNotAllowed(*this);
        return;
    }
    for (const auto& product : response.products) {
        if (native_.connected) {
            if (auto* queue = platform::current().paymentQueue)
                queue->addPayment({product.productIdentifier, 1});
            continue;
        }
        native_.connected = true;
        purchase_.pendingProduct = product;
        postChargeStartHistory();
    }
}

// The end of every store request: a refresh asked for by the report goes on with the receipt-file walk;
// a product request that failed ends its purchase, and a failed refresh goes on as a finished one, so the
// report still goes out with what the receipt holds.
void TavrineViewController::requestDidFinish(platform::StoreRequest&) {
    if (!purchase_.receiptRefreshPending)
        return;
    purchase_.receiptRefreshPending = false;
    verifyReceiptLocal(false);
}

void TavrineViewController::requestDidFailWithError(platform::StoreRequest& request,
                                                    const platform::StoreError&) {
    if (&request == purchase_.productRequest.get()) {
        PurchaseSteps::endWithNotAllowed(*this);
        return;
    }
    requestDidFinish(request);
}

// ---------------------------------------------------------------------------------------------------
// The charge-start history, and the payment that follows it whatever its outcome.

void TavrineViewController::postChargeStartHistory() {
    native_.postId = kPostIdChargeStartHistory;
    const auto* bundle = platform::current().bundle;
    const std::string json = PurchaseJson::object({
        {"u_charge_info_id", getUChargeInfoId(purchase_.chargeInfoId)},
        {"sns_id", purchase_.snsId},
        {"app_id", handOver_.appId},
        {"app_version", bundle ? std::optional(bundle->infoDictionary().shortVersion) : std::nullopt},
    });
    // Without a connection the payment is queued all the same, as after a failed history.
    if (!startNativePost(handOver_.tvxPfUrl + kChargeStartHistoryPath,
                         std::string(kSendDataKey) + "=" + json))
        addPendingPayment();
}

void TavrineViewController::addPendingPayment() {
    auto* queue = platform::current().paymentQueue;
    if (!queue || !purchase_.pendingProduct)
        return;
    queue->addPayment({purchase_.pendingProduct->productIdentifier, 1});
}

// ---------------------------------------------------------------------------------------------------
// The stored purchase.

void TavrineViewController::savePaymentData() {
    CoreDataManager& store = CoreDataManager::getInstance(UserRecordNames::kModel);
    if (const platform::RecordPtr row = userRecordRow()) {
        row->setValueForKey(purchase_.snsId, kSnsIdAttribute);
        row->setValueForKey(purchase_.chargeInfoId, kChargeInfoIdAttribute);
        row->setValueForKey(purchase_.productId, kProductIdAttribute);
        row->setValueForKey(purchase_.callbackUrl, kCallbackUrlAttribute);
    }
    store.save();
}

std::optional<std::string> TavrineViewController::getSnsId(const std::optional<std::string>& fallback) {
    return storedValue(kSnsIdAttribute, fallback);
}

std::optional<std::string> TavrineViewController::getUChargeInfoId(
    const std::optional<std::string>& fallback) {
    return storedValue(kChargeInfoIdAttribute, fallback);
}

std::optional<std::string> TavrineViewController::getProductId(const std::optional<std::string>& fallback) {
    return storedValue(kProductIdAttribute, fallback);
}

std::optional<std::string> TavrineViewController::getPaymentCallbackUrl(
    const std::optional<std::string>& fallback) {
    return storedValue(kCallbackUrlAttribute, fallback);
}

namespace {

// The charge-start history's answer is never read: answer and failure alike queue the payment, and after a
// failure the request stays in flight for the payment that follows.
const NativeAnswerTable::Registration kChargeStartAnswers{
    {kPostIdChargeStartHistory,
     {.takenUnread = [](TavrineViewController& screen) { screen.addPendingPayment(); },
      .failedInFlight = [](TavrineViewController& screen) { screen.addPendingPayment(); }}},
};

}  // namespace
