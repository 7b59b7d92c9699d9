/*
 * Stands between the app and the payment queue, logging what goes each way. Payments, finishes and
 * requests pass through the store itself; transaction updates come back through an Observer that
 * is registered with the queue in place of the app's own. At three steps, "payment", "purchased"
 * and "finish", the process can be made to kill itself, so that a test can see how a purchase
 * survives a sudden end.
 */
#include "main/headless/RecordingStore.h"

#include <signal.h>

#include <utility>

namespace headless {

namespace {
constexpr const char* kEventType = "store";
}

// Logs each batch before the system's observer sees it, so the log shows what the system was handed.
class RecordingStore::Observer : public platform::PaymentTransactionObserver {
  public:
    Observer(const RecordingStore& store, platform::PaymentTransactionObserver& inner,
             std::weak_ptr<EventLog> log)
        : store_(store), inner_(inner), log_(std::move(log)) {}

    void paymentQueueUpdatedTransactions(const platform::TransactionList& batch) override {
        note("updatedTransactions", batch);
        // The batch is already logged but not yet passed on, so a kill here leaves a purchase that
        // the inner observer never saw. One purchased transaction in the batch is enough.
        for (const auto& transaction : batch)
            if (transaction->transactionState == platform::PaymentTransactionState::Purchased)
                store_.crashIf("purchased");
        inner_.paymentQueueUpdatedTransactions(batch);
    }
    void paymentQueueRemovedTransactions(const platform::TransactionList& batch) override {
        note("removedTransactions", batch);
        inner_.paymentQueueRemovedTransactions(batch);
    }

  private:
    void note(const char* call, const platform::TransactionList& batch) {
        // Without a log only the entry is skipped; the caller still forwards the batch.
        auto log = log_.lock();
        if (!log)
            return;
        nlohmann::json transactions = nlohmann::json::array();
        for (const auto& transaction : batch)
            transactions.push_back(describe(*transaction));
        log->add(kEventType, {{"call", call}, {"transactions", transactions}});
    }

    // Needed for crashIf(), so the store must outlive each subscription it hands out.
    const RecordingStore& store_;
    platform::PaymentTransactionObserver& inner_;
    std::weak_ptr<EventLog> log_;
};

RecordingStore::RecordingStore(platform::PaymentQueue& queue, platform::ProductRequestFactory& requests,
                               std::shared_ptr<EventLog> log, std::string crashAt)
    : queue_(queue), requests_(requests), log_(std::move(log)), crashAt_(std::move(crashAt)) {}

void RecordingStore::crashIf(const char* step) const {
    // SIGKILL can't be caught, so no destructor or exit handler runs. A step name that matches
    // none of the calls has no effect.
    if (crashAt_ == step)
        ::raise(SIGKILL);
}

RecordingStore::~RecordingStore() = default;

const char* RecordingStore::stateName(platform::PaymentTransactionState state) {
    // Indexed by the state's number without a range check, so the names must keep the order of the
    // enumeration, and a new state needs a name here.
    static const char* const kNames[] = {"purchasing", "purchased", "failed", "restored", "deferred"};
    return kNames[static_cast<int>(state)];
}

nlohmann::json RecordingStore::describe(const platform::PaymentTransaction& transaction) {
    nlohmann::json out = {{"identifier", transaction.transactionIdentifier},
                          {"state", stateName(transaction.transactionState)},
                          {"product", transaction.payment.productIdentifier}};
    // The key is present only for a transaction that carries an error.
    if (transaction.error)
        out["errorCode"] = transaction.error->code;
    return out;
}

void RecordingStore::addPayment(const platform::Payment& payment) {
    log_->add(kEventType, {{"call", "addPayment"}, {"product", payment.productIdentifier}});
    queue_.addPayment(payment);
    // The queue has taken the payment by now, so a kill here comes after the request and before
    // this call returns.
    crashIf("payment");
}

bool RecordingStore::finishTransaction(const platform::PaymentTransaction& transaction) {
    // Comes before the queue is told, so a kill here leaves the transaction unfinished and without
    // a log entry.
    crashIf("finish");
    const bool finished = queue_.finishTransaction(transaction);
    log_->add(kEventType, {{"call", "finishTransaction"},
                           {"identifier", transaction.transactionIdentifier},
                           {"finished", finished}});
    return finished;
}

platform::Subscription RecordingStore::addTransactionObserver(
    platform::PaymentTransactionObserver& observer) {
    // The queue is given a reference to the recorder, so something must keep it alive while it is
    // registered. The returned subscription's closure does that, holding both the recorder and the
    // queue's own subscription, and ends the registration when it runs.
    auto recorder = std::make_shared<Observer>(*this, observer, log_);
    auto inner = std::make_shared<platform::Subscription>(queue_.addTransactionObserver(*recorder));
    return platform::Subscription([recorder, inner] { inner->reset(); });
}

std::unique_ptr<platform::StoreRequest> RecordingStore::makeProductsRequest(
    const std::set<std::string>& productIdentifiers, platform::ProductsRequestDelegate& delegate) {
    log_->add(kEventType, {{"call", "productsRequest"}, {"products", productIdentifiers}});
    return requests_.makeProductsRequest(productIdentifiers, delegate);
}

std::unique_ptr<platform::StoreRequest> RecordingStore::makeReceiptRefreshRequest(
    platform::StoreRequestDelegate& delegate) {
    // Made before the entry is written, because the entry tells whether there is a request at all;
    // a null one is returned as it is.
    auto request = requests_.makeReceiptRefreshRequest(delegate);
    log_->add(kEventType, {{"call", "receiptRefreshRequest"}, {"available", request != nullptr}});
    return request;
}

}  // namespace headless
