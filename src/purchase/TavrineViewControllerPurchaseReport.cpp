// The store's transactions, the purchase report of each, the answers and their retries.

#include <algorithm>
#include <optional>
#include <string>

#include "common/Base64EncDec.h"
#include "common/CustomAlert.h"
#include "common/UserDefaultsKeys.h"
#include "game/NativeAnswerTable.h"
#include "game/TavrineViewController.h"
#include "platform/PaymentQueue.h"
#include "platform/Platform.h"
#include "platform/ProductRequestFactory.h"
#include "platform/ReceiptStore.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "purchase/PurchaseJson.h"
#include "purchase/ReceiptEntryText.h"
#include "purchase/ReceiptReader.h"

namespace {

using State = platform::PaymentTransactionState;

constexpr const char* kPostIdPurchaseReport = "1";
constexpr const char* kSendDataKey = "send_data";
// Sends of one report in all, status "3" answers included, before the max-retry notice takes over.
constexpr std::int32_t kReportSends = 5;
// Tries at making the first report's connection before the purchase counts as unreportable.
constexpr int kConnectionTries = 6;
// Compared with >=, so version 7.0 itself already takes the receipt-file walk and anything lower
// takes the transaction-receipt walk.
constexpr float kReceiptFileSystem = 7.0f;

constexpr const char* kUpdateReceiptMessage = "決済中にエラーが発生しました。\n決済情報を更新します。";
constexpr const char* kFailedTitle = "エラー（不正終了）";
constexpr const char* kFailedMessage = "購入に失敗しました。";
constexpr const char* kLeftoverMessage = "ダウンロードできていなかったアイテムをダウンロードしました。";
constexpr const char* kOkButton = "OK";

// The store's error code, what the report carries for it and what "udResponseType" records.
struct ErrorCodes {
    int storeCode;
    const char* appStoreErrorCode;
    const char* responseType;
};
// The columns do not run in step: a cancelled payment is reported as "0" but recorded as "1",
// while an unknown error is reported as "1" and recorded as "5". Keep each row together when
// changing one.
constexpr ErrorCodes kErrorCodes[] = {
    {platform::StoreError::Unknown, "1", "5"},           {platform::StoreError::ClientInvalid, "2", "2"},
    {platform::StoreError::PaymentCancelled, "0", "1"},  {platform::StoreError::PaymentInvalid, "3", "3"},
    {platform::StoreError::PaymentNotAllowed, "4", "4"},
};
constexpr ErrorCodes kOtherError{-1, "5", "5"};

// Synchronizes after each write, so the step reached is on record even if the app is ended right
// after. The problem report later reads the action and response types back.
void store(const char* key, const std::string& value) {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(key, value);
    defaults.synchronize();
}

// The report's body text: Base64 with its CR LF line breaks, "_" for "+".
std::string wrapped(const std::string& json) {
    std::string text = Base64EncDec::stringEncodedWithBase64(json);
    // A form body reads "+" as a space, which would damage the text. "_" is not in the standard
    // Base64 alphabet, so the swap can be undone without ambiguity.
    std::replace(text.begin(), text.end(), '+', '_');
    return text;
}

// The transaction's own receipt in the report: Base64 on one line, "_" for "+".
std::string receiptText(const platform::Bytes& receipt) {
    // This text becomes a value inside the JSON, and wrapped then encodes the whole JSON again, so
    // the receipt travels Base64-encoded twice.
    std::string text = platform::Text::removingAll(Base64EncDec::stringEncodedWithBase64(receipt), "\r\n");
    std::replace(text.begin(), text.end(), '+', '_');
    return text;
}

void showNotice(const std::string& title, const std::string& message) {
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(title, message, nullptr, kOkButton);
}

}  // namespace

// The steps of the report walks.
struct TavrineViewController::ReportSteps {
    static bool isFinished(const TavrineViewController& screen,
                           const platform::PaymentTransaction& transaction);
    // Calls the maker until it gives a connection, at most kConnectionTries times.
    static platform::UrlConnection* tryConnection(TavrineViewController& screen,
                                                  platform::UrlConnection* (TavrineViewController::*make)());
    // The stored report address, decoded, with "/"; none without one or when it lies off the game site.
    static std::optional<std::string> reportUrl(TavrineViewController& screen);
    static void replaceByStoredPurchase(TavrineViewController& screen);
    static platform::UrlConnection* send(TavrineViewController& screen, const std::string& json);
    // After a finished transaction: the next one of a transaction-receipt batch, or the end of the batch.
    static void goOn(TavrineViewController& screen);
    static void loadDecoded(TavrineViewController& screen, const std::string& url);
    // Starts a receipt refresh whose end runs the receipt-file walk again; false where the platform
    // offers none.
    static bool startRefresh(TavrineViewController& screen);
};

bool TavrineViewController::ReportSteps::startRefresh(TavrineViewController& screen) {
    Purchase& purchase = screen.purchase_;
    auto* factory = platform::current().productRequestFactory;
    purchase.refreshRequest = factory ? factory->makeReceiptRefreshRequest(screen) : nullptr;
    // The pending flag is set before start, so it is already up while the refresh runs. The
    // request itself is held in the purchase because its end comes after this call has returned.
    purchase.receiptRefreshPending = purchase.refreshRequest != nullptr;
    if (purchase.refreshRequest)
        purchase.refreshRequest->start();
    return purchase.receiptRefreshPending;
}

bool TavrineViewController::ReportSteps::isFinished(const TavrineViewController& screen,
                                                    const platform::PaymentTransaction& transaction) {
    // Matches by transaction identifier and not by position, so a walk that starts over from the
    // first transaction still passes over those already finished.
    return screen.purchase_.finishedInBatch.count(transaction.transactionIdentifier) != 0;
}

// ---------------------------------------------------------------------------------------------------
// The store's batches.

// A batch that comes while another one's report is under way waits for its end, so that two reports never
// share the transaction in hand or the answers meant for the other.
void TavrineViewController::paymentQueueUpdatedTransactions(const platform::TransactionList& transactions) {
    Purchase& purchase = purchase_;
    if (purchase.reporting) {
        purchase.waitingBatches.push_back(transactions);
        return;
    }
    // All state of the walk is reset here, and the reporting flag is raised before the walk
    // begins, so a batch that comes in during the walk is queued and does not overwrite this one.
    purchase.allTransaction = transactions;
    purchase.requestCount = 0;
    purchase.walkIndex = 0;
    purchase.finishedInBatch.clear();
    purchase.reporting = true;
    // Chosen once per batch, but not fixed: repeated "3" answers clear it, and the rest of the
    // batch then goes by transaction receipts.
    purchase.useLocalReceipt = systemVersionValue() >= kReceiptFileSystem;
    if (purchase.useLocalReceipt)
        verifyReceiptLocal(true);
    else
        verifyReceiptAppStore();
}

// Nothing to do here, because finishTransaction has already noted the identifier in
// finishedInBatch when it handed the transaction to the queue.
void TavrineViewController::paymentQueueRemovedTransactions(const platform::TransactionList&) {}

void TavrineViewController::endPurchaseReport() {
    Purchase& purchase = purchase_;
    // Must be cleared before the next batch is posted; with the flag still up,
    // paymentQueueUpdatedTransactions would put that batch back among the waiting ones.
    purchase.reporting = false;
    purchase.walkIndex = 0;
    purchase.finishedInBatch.clear();
    if (purchase.waitingBatches.empty())
        return;
    platform::TransactionList next = std::move(purchase.waitingBatches.front());
    purchase.waitingBatches.pop_front();
    // Posted and not called directly, so the present walk or answer handler returns before the
    // next batch replaces allTransaction. If a new batch gets in first, the posted one goes back
    // to the end of the queue.
    if (auto* loop = platform::current().runLoop)
        loop->post(guarded([this, next] { paymentQueueUpdatedTransactions(next); }));
}

// ---------------------------------------------------------------------------------------------------
// The transaction-receipt walk: one report per purchased or failed transaction, one after the other.

void TavrineViewController::verifyReceiptAppStore() {
    Purchase& purchase = purchase_;
    native_.connected = true;
    // The walk stops at each report sent and leaves walkIndex on that transaction; goOn moves it
    // on after the answer. With three purchased transactions the loop is entered three times, at
    // index 0, 1 and 2.
    for (; purchase.walkIndex < purchase.allTransaction.size(); ++purchase.walkIndex) {
        const auto& transaction = purchase.allTransaction[purchase.walkIndex];
        if (ReportSteps::isFinished(*this, *transaction))
            continue;
        // The transaction in hand: the report takes its receipt from here, and finishTransaction
        // finishes this one when the answer comes. It must not change while an answer is awaited.
        purchase.transaction = transaction;
        const State state = transaction->transactionState;
        if (state != State::Purchasing)
            store(UserDefaultsKeys::kActionType, "2");
        if (state == State::Failed) {
            // failedTransaction returns nothing, so a changed send count is the sign that a report
            // went out and an answer is due. With the count unchanged the walk goes on to the next
            // transaction.
            const std::uint64_t sendsBefore = native_.sendCount;
            failedTransaction();
            if (native_.sendCount != sendsBefore)
                return;
        } else if (state == State::Purchased) {
            store(UserDefaultsKeys::kResponseType, "0");
            if (leftoverTransactionMode())
                showPurchaseOverlay();
            // Status "0" is also what makes completeTransactionAppStore attach the receipt, so it
            // has to be set before the report is made.
            purchase.settlementStatus = "0";
            purchase.appStoreErrorCode = "0";
            if (!ReportSteps::tryConnection(*this, &TavrineViewController::completeTransactionAppStore))
                paymentConnectionErrorFinish();
            return;
        } else if (state == State::Restored || state == State::Deferred) {
            // Restored and deferred transactions are neither reported nor finished; the waiting
            // display is taken down and the walk goes on.
            store(UserDefaultsKeys::kResponseType, "6");
            finishLoadSetting();
            dismissPurchaseOverlay();
            native_.connected = false;
        } else {
            native_.connected = false;
        }
    }
    // Reached when none of the remaining transactions led to a send; otherwise the end of the
    // report comes through goOn or the max-retry notice.
    endPurchaseReport();
}

void TavrineViewController::failedTransaction() {
    Purchase& purchase = purchase_;
    purchase.settlementStatus = "2";
    // A failure without an error object is treated as an unknown store error and so takes the
    // codes of that row: "1" in the report, "5" on record.
    const int code = purchase.transaction && purchase.transaction->error ? purchase.transaction->error->code
                                                                         : platform::StoreError::Unknown;
    // Stays in place when no row matches, so an unlisted store code gives "5" for both values.
    const ErrorCodes* codes = &kOtherError;
    for (const auto& entry : kErrorCodes)
        if (entry.storeCode == code)
            codes = &entry;
    store(UserDefaultsKeys::kResponseType, codes->responseType);
    purchase.appStoreErrorCode = codes->appStoreErrorCode;
    // A cancellation has its own settlement status: "1" in place of the "2" set above.
    // PaymentInvalid, for example, goes out with status "2" and error code "3", a cancellation
    // with status "1" and error code "0".
    if (code == platform::StoreError::PaymentCancelled)
        purchase.settlementStatus = "1";
    completeTransactionAppStore();
}

// ---------------------------------------------------------------------------------------------------
// The receipt-file walk: one report per batch, for the last transaction walked.

void TavrineViewController::verifyReceiptLocal(bool firstPass) {
    Purchase& purchase = purchase_;
    native_.connected = true;
    purchase.settlementStatus = "0";
    // Says whether this pass may still ask for a receipt refresh. The second pass starts with
    // false, so an unreadable file leads to one refresh at most before it is reported.
    bool refresh = firstPass;
    for (const auto& transaction : purchase.allTransaction) {
        if (ReportSteps::isFinished(*this, *transaction))
            continue;
        purchase.transaction = transaction;
        if (transaction->transactionState == State::Purchasing) {
            // Nothing below raises this flag again, so one transaction still purchasing means that
            // the batch ends with no report and no refresh, whatever the other transactions hold.
            native_.connected = false;
            refresh = false;
            continue;
        }
        store(UserDefaultsKeys::kActionType, "2");
        if (transaction->transactionState == State::Failed && transaction->error &&
            transaction->error->code == platform::StoreError::PaymentCancelled) {
            // A cancellation ends the loop at once. The report then goes out for this transaction
            // with status "1" and no receipt.
            purchase.settlementStatus = "1";
            refresh = false;
            break;
        }
        if (leftoverTransactionMode())
            showPurchaseOverlay();
        auto* receipts = platform::current().receiptStore;
        const auto path = receipts ? receipts->appStoreReceiptPath() : std::nullopt;
        if (!path) {
            // A missing path is reported as "2" straight away; unlike an unreadable file it leads
            // to no refresh from this walk.
            purchase.settlementStatus = "2";
            break;
        }
        const auto receipt = readReceiptFile(*path);
        if (!receipt) {
            purchase.settlementStatus = "3";
            // First pass: the flag drops, no report is sent and the refresh below starts. Second
            // pass: the flag stays up and the report goes out with status "3" and an empty
            // receipt.
            if (refresh)
                native_.connected = false;
            break;
        }
        // Built anew for each transaction walked, so the text of the last one is what the report
        // carries. A receipt without purchase entries is handled as one with an empty list.
        purchase.localReceiptJson = ReceiptEntryText::build(
            *receipt, parseInAppPurchaseData(receipt->inApp.value_or(std::vector<ReceiptEntry>())));
    }
    if (native_.connected) {
        if (!ReportSteps::tryConnection(*this, &TavrineViewController::completeTransactionLocal))
            paymentConnectionErrorFinish();
        return;
    }
    // With no report to send, refresh is still true here just when the first pass found an
    // unreadable file. In the remaining case, a transaction still purchasing, the batch is over.
    if (!refresh) {
        endPurchaseReport();
        return;
    }
    // Where the platform offers no refresh the walk goes on as after one.
    if (!ReportSteps::startRefresh(*this))
        verifyReceiptLocal(false);
}

StringDictionary TavrineViewController::parseInAppPurchaseData(const std::vector<ReceiptEntry>& inApp) {
    ReceiptDictionary receipt;
    // The picker works on a whole receipt, so the entries are put into an otherwise empty one, and
    // the product id selects among them.
    receipt.inApp = inApp;
    return ReceiptEntryText::pickEntry(receipt, getProductId(purchase_.productId));
}

// ---------------------------------------------------------------------------------------------------
// The reports.

platform::UrlConnection* TavrineViewController::ReportSteps::tryConnection(
    TavrineViewController& screen, platform::UrlConnection* (TavrineViewController::*make)()) {
    // The maker itself sends the report, so the loop must stop at the first connection; going on
    // would send the same report twice. A null after six tries leads both walks to the max-retry
    // notice.
    for (int attempt = 0; attempt < kConnectionTries; ++attempt)
        if (platform::UrlConnection* connection = (screen.*make)())
            return connection;
    return nullptr;
}

// Run by both report makers before they build the JSON, so a resend or a report after a relaunch
// looks up the stored purchase again and does not depend on what memory still holds.
void TavrineViewController::ReportSteps::replaceByStoredPurchase(TavrineViewController& screen) {
    Purchase& purchase = screen.purchase_;
    purchase.snsId = screen.getSnsId(purchase.snsId);
    purchase.chargeInfoId = screen.getUChargeInfoId(purchase.chargeInfoId);
    purchase.productId = screen.getProductId(purchase.productId);
    purchase.callbackUrl = screen.getPaymentCallbackUrl(purchase.callbackUrl);
}

std::optional<std::string> TavrineViewController::ReportSteps::reportUrl(TavrineViewController& screen) {
    const auto& stored = screen.purchase_.callbackUrl;
    if (!screen.isOnSiteOrigin(stored))
        return std::nullopt;
    const auto decoded = platform::Text::removingPercentEncoding(*stored);
    // The address can also fail to decode, and then there is none, just as for one that was
    // refused above.
    return decoded ? std::optional(*decoded + "/") : std::nullopt;
}

platform::UrlConnection* TavrineViewController::ReportSteps::send(TavrineViewController& screen,
                                                                  const std::string& json) {
    const auto url = reportUrl(screen);
    // An address that cannot be used looks to the callers like a connection that could not be
    // made, so it runs through the same tries and ends in the same notice.
    if (!url)
        return nullptr;
    return screen.startNativePost(*url, std::string(kSendDataKey) + "=" + wrapped(json));
}

platform::UrlConnection* TavrineViewController::completeTransactionAppStore() {
    // Set on each send, because the answer is handed to the handlers registered under this id, and
    // the max-retry notice and the problem report put their own ids in the same field.
    native_.postId = kPostIdPurchaseReport;
    ReportSteps::replaceByStoredPurchase(*this);
    const Purchase& purchase = purchase_;
    std::string receipt;
    // The receipt goes along with a settled purchase that has one; for a failed or cancelled
    // payment the field is sent as an empty string.
    if (purchase.settlementStatus == std::string("0") && purchase.transaction &&
        purchase.transaction->transactionReceipt)
        receipt = receiptText(*purchase.transaction->transactionReceipt);
    return ReportSteps::send(*this, PurchaseJson::object({
                                        {"settlement_status", purchase.settlementStatus},
                                        {"sns_id", purchase.snsId},
                                        {"app_id", handOver_.appId},
                                        {"u_charge_info_id", purchase.chargeInfoId},
                                        {"app_store_error_code", purchase.appStoreErrorCode},
                                        {"receipt", receipt},
                                        {"call_back_type", std::string("1")},
                                    }));
}

platform::UrlConnection* TavrineViewController::completeTransactionLocal() {
    native_.postId = kPostIdPurchaseReport;
    ReportSteps::replaceByStoredPurchase(*this);
    const Purchase& purchase = purchase_;
    // localReceiptJson may still hold the text of an earlier transaction or pass, so it is sent
    // for status "0" alone.
    const bool settled = purchase.settlementStatus == std::string("0");
    return ReportSteps::send(*this,
                             PurchaseJson::object({
                                 {"settlement_status", purchase.settlementStatus},
                                 {"sns_id", purchase.snsId},
                                 {"app_id", handOver_.appId},
                                 {"u_charge_info_id", purchase.chargeInfoId},
                                 {"receipt_kind", std::string("1")},
                                 {"receipt", settled ? purchase.localReceiptJson : std::string(), settled},
                             }));
}

// ---------------------------------------------------------------------------------------------------
// The answers.

void TavrineViewController::responsePaymentReport(const std::optional<std::string>& status,
                                                  const std::optional<std::string>& callBack) {
    Purchase& purchase = purchase_;
    store(UserDefaultsKeys::kActionType, "3");
    // The result comes from native_ and not from the arguments. Status is looked at first, so "3"
    // or "2" there decides the case whatever the result says.
    const std::string result = native_.result.value_or("");
    const std::string page = callBack.value_or("");
    if (status == std::string("3")) {
        // Every "3" is a send of the same report, so it counts against the one limit of sends.
        if (++purchase.requestCount >= kReportSends) {
            paymentConnectionErrorFinish();
        } else if (purchase.requestCount == 1) {
            CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", kUpdateReceiptMessage,
                                                                   tapUpdateReceiptAlert(), kOkButton);
        } else {
            // Clearing the flag also steers later resends and goOn to the transaction-receipt
            // walk. Starting at index 0 is harmless for finished transactions, since the walk
            // skips them.
            purchase.useLocalReceipt = false;
            purchase.walkIndex = 0;
            verifyReceiptAppStore();
        }
        return;
    }
    if (status == std::string("2")) {
        // A final refusal also finishes the transaction; left unfinished, it would be reported
        // again at the next launch.
        finishTransaction();
        finishLoadSetting();
        dismissPurchaseOverlay();
        showNotice(kFailedTitle, kFailedMessage);
        moveSiteTop();
    } else if (result == "1" || result == "2" || result == "5") {
        finishTransaction();
        // "1" and "5" send the conversion and revenue events; "2" finishes the transaction without
        // them, so it adds nothing to the figures.
        if (result != "2") {
            setConversionPayment();
            setRevenuePayment();
        }
        finishLoadSetting();
        dismissPurchaseOverlay();
        // In leftover mode no page is loaded: "1" and "5" show the notice and "2" shows nothing.
        // Outside it, all three load the answer's page, or the start page when none is given.
        if (leftoverTransactionMode() && result != "2")
            showNotice("", kLeftoverMessage);
        else if (!leftoverTransactionMode())
            ReportSteps::loadDecoded(*this, page.empty() ? startPageUrl() : page);
    } else if (result == "3") {
        finishTransaction();
        finishLoadSetting();
        dismissPurchaseOverlay();
        showNotice(kFailedTitle, kFailedMessage);
        // Unlike the successful results, a failed one has no fallback to the start page; without
        // an address the present page stays.
        if (!page.empty())
            ReportSteps::loadDecoded(*this, page);
    } else {
        // Any other result, a missing one included, is no final word. The transaction stays
        // unfinished and in hand, and the return keeps goOn from moving past it.
        retryConnectionPayment();
        return;
    }
    ReportSteps::goOn(*this);
}

void TavrineViewController::ReportSteps::loadDecoded(TavrineViewController& screen, const std::string& url) {
    // An address that cannot be decoded loads nothing, and the report goes on as usual.
    if (const auto decoded = platform::Text::removingPercentEncoding(url))
        screen.loadPage(*decoded);
}

void TavrineViewController::ReportSteps::goOn(TavrineViewController& screen) {
    Purchase& purchase = screen.purchase_;
    // The receipt-file walk sends one report for the whole batch, so there is no next one to go
    // to. Adding to the index, and not subtracting from the size, keeps the test right for an
    // empty list.
    if (!purchase.useLocalReceipt && purchase.walkIndex + 1 < purchase.allTransaction.size()) {
        ++purchase.walkIndex;
        // Each transaction gets its own allowance of five sends; the count of the previous one
        // must not carry over.
        purchase.requestCount = 0;
        screen.verifyReceiptAppStore();
        return;
    }
    screen.endPurchaseReport();
}

// A resend that cannot even be made counts as one more send that got no answer, so the purchase ends in the
// max-retry notice rather than waiting for an answer that never comes.
void TavrineViewController::retryConnectionPayment() {
    Purchase& purchase = purchase_;
    // The first send leaves the count at 0, so counts 1 to 4 each send again and the fifth miss
    // hands over to the notice: five sends in all.
    if (++purchase.requestCount >= kReportSends) {
        paymentConnectionErrorFinish();
        return;
    }
    native_.connected = true;
    platform::UrlConnection* resent =
        purchase.useLocalReceipt ? completeTransactionLocal() : completeTransactionAppStore();
    // The call to itself ends, because each round raises the count and the limit above stops it.
    if (!resent)
        retryConnectionPayment();
}

void TavrineViewController::finishTransaction() {
    Purchase& purchase = purchase_;
    if (purchase.transaction) {
        if (auto* queue = platform::current().paymentQueue)
            queue->finishTransaction(*purchase.transaction);
        // Noted even when there is no queue, so that a walk which starts over in this batch does
        // not report the transaction again.
        purchase.finishedInBatch.insert(purchase.transaction->transactionIdentifier);
    }
    store(UserDefaultsKeys::kActionType, "4");
}

// Whatever the button, the receipt is refreshed and the receipt-file walk runs again when the refresh ends.
// Where the platform offers no refresh the same report goes out again at once, as a second "3" sends it.
CustomAlert::TapButton TavrineViewController::tapUpdateReceiptAlert() {
    return guarded([this](CustomAlert&, int) {
        // When a refresh has started, its end carries the report on; sending here as well would
        // put a second report under way.
        if (ReportSteps::startRefresh(*this))
            return;
        purchase_.useLocalReceipt = false;
        purchase_.walkIndex = 0;
        verifyReceiptAppStore();
    });
}

namespace {

std::optional<std::string> valueOf(const StringDictionary& answer, const char* key) {
    const auto found = answer.find(key);
    // A missing key stays distinct from an empty value here; responsePaymentReport itself treats a
    // missing page address like an empty one.
    return found == answer.end() ? std::nullopt : std::optional(found->second);
}

// An empty answer, a failed connection and an answer that cannot be read all send the report again.
const NativeAnswerTable::Registration kPurchaseReportAnswers{
    {kPostIdPurchaseReport,
     {.answered =
          [](TavrineViewController& screen, const StringDictionary& answer) {
              screen.responsePaymentReport(valueOf(answer, "status"), valueOf(answer, "call_back"));
          },
      .retried = [](TavrineViewController& screen) { screen.retryConnectionPayment(); },
      .unreadable = [](TavrineViewController& screen) { screen.retryConnectionPayment(); }}},
};

}  // namespace
