/*
 * Drives payments through a persistent queue as a state machine on the run loop. A new payment
 * becomes a record with a planned outcome; resume arranges its next step, advance carries that
 * out, and apply puts the final state in place. Each state change is saved first and then handed
 * to observers on a later turn as a snapshot. Finishing a transaction removes its record and, when
 * the receipt listed it, rewrites the receipt. Callbacks left on the loop hold a weak reference to
 * life_ and the transaction's identifier, not its record, so they fall silent after a reload or a
 * removal.
 */
#include "platform/SimulatedStore.h"

#include <algorithm>
#include <utility>

#include "platform/StoreReceiptSigner.h"

namespace platform {

namespace {

// The order in which a transaction's states follow each other: a batch never brings an earlier state
// of a transaction after a later one, nor the same state twice in one run.
int stage(PaymentTransactionState state) {
    switch (state) {
        case PaymentTransactionState::Purchasing:
            return 0;
        case PaymentTransactionState::Deferred:
            return 1;
        // Purchased, Failed and Restored share the last stage because each ends the store's work,
        // so none of them can follow another in ordinary delivery.
        default:
            return 2;
    }
}

bool isPending(PaymentTransactionState state) {
    return state == PaymentTransactionState::Purchasing || state == PaymentTransactionState::Deferred;
}

}  // namespace

SimulatedStore::Config SimulatedStore::Config::forApplication(std::string folder, const InfoDictionary& info,
                                                              Durability durability) {
    Config config;
    config.folder = std::move(folder);
    config.bundleIdentifier = info.bundleIdentifier;
    config.appVersion = info.bundleVersion;
    config.originalAppVersion = info.bundleVersion;
    config.durability = durability;
    return config;
}

// The signer reads the folder from config_, not from the moved-from parameter, so config_ must
// stay declared before signer_.
SimulatedStore::SimulatedStore(RunLoop& loop, Config config)
    : loop_(loop),
      config_(std::move(config)),
      signer_(std::make_unique<StoreReceiptSigner>(config_.folder)),
      life_(std::make_shared<int>(0)) {
    Files::makeDirectories(config_.folder, 0700);
    reload();
}

// Defined here, where StoreReceiptSigner is a complete type, as the unique_ptr to it requires; the
// header only declares that class.
SimulatedStore::~SimulatedStore() = default;

void SimulatedStore::reload() {
    // Work the old run left on the loop belongs to that run.
    life_ = std::make_shared<int>(0);
    // Destroying the records also cancels their timers, through TimerHandle.
    records_.clear();
    finished_.clear();
    firstObserverSeen_ = false;
    load();
    for (const auto& record : records_)
        resume(*record);
    // Purchased or restored transactions make the receipt worth rewriting at once. Without them it
    // is left alone until appStoreReceiptPath is asked for.
    receiptEnsured_ = std::any_of(records_.begin(), records_.end(), [](const auto& record) {
        return !isPending(record->state()) && record->state() != PaymentTransactionState::Failed;
    });
    if (receiptEnsured_)
        writeReceipt();
}

// The pointer stays good while records_ grows, since each record has its own allocation, but
// dangles once that record is erased.
SimulatedStore::Record* SimulatedStore::find(const std::string& identifier) const {
    for (const auto& record : records_)
        if (record->transaction.transactionIdentifier == identifier)
            return record.get();
    return nullptr;
}

std::optional<StoreProduct> SimulatedStore::product(const std::string& identifier) const {
    for (const auto& product : products_)
        if (product.productIdentifier == identifier)
            return product;
    return std::nullopt;
}

// Sixteen digits, as the phone's store numbers its transactions; the serial lives in the queue file, so
// no two transactions of one installation share an identifier.
std::string SimulatedStore::nextIdentifier() {
    // Raised before use, so a serial of 41 gives 1000000000000042.
    ++serial_;
    return std::to_string(1000000000000000ULL + serial_);
}

// Scripted outcomes are used up first in, first out; the default is never used up.
StoreOutcome SimulatedStore::takeOutcome() {
    if (nextOutcomes_.empty())
        return defaultOutcome_;
    StoreOutcome next = nextOutcomes_.front();
    nextOutcomes_.erase(nextOutcomes_.begin());
    return next;
}

// ---------------------------------------------------------------------------------------------------
// The queue.

void SimulatedStore::addPayment(const Payment& payment) {
    auto record = std::make_unique<Record>();
    record->transaction.transactionIdentifier = nextIdentifier();
    record->transaction.payment = payment;
    record->transaction.transactionDate = loop_.now();
    record->plan = takeOutcome();
    // Moving the unique_ptr into the list does not move the record itself, so this reference
    // remains valid.
    Record& added = *record;
    records_.push_back(std::move(record));
    // The delivery is posted before the store's next step, so observers can see the new payment
    // before its outcome.
    changed(added);
    resume(added);
}

bool SimulatedStore::finishTransaction(const PaymentTransaction& transaction) {
    Record* record = find(transaction.transactionIdentifier);
    // A purchasing transaction cannot be finished, but a deferred one can. An unknown or already
    // finished identifier also gives false.
    if (!record || record->state() == PaymentTransactionState::Purchasing)
        return false;
    // This and the snapshot are taken now because the record is destroyed below, before the
    // receipt is written and the observers are told.
    const bool listed = !isPending(record->state()) && record->state() != PaymentTransactionState::Failed;
    const TransactionList batch{record->snapshot()};
    finished_.push_back({record->transaction.transactionIdentifier,
                         record->transaction.payment.productIdentifier, record->state()});
    // With a limit of 1000, the 1001st entry pushes out the oldest.
    if (finished_.size() > kFinishedKept)
        finished_.erase(finished_.begin());
    // This ends the record's life and cancels any deferral timer. Deliveries still waiting on the
    // loop will no longer find it and skip it.
    std::erase_if(records_, [record](const auto& entry) { return entry.get() == record; });
    save();
    if (listed)
        writeReceipt();
    std::weak_ptr<int> life = life_;
    loop_.post([this, life, batch] {
        if (life.lock() && !removed_.empty())
            removed_.call(batch);
    });
    return true;
}

TransactionList SimulatedStore::transactions() const {
    TransactionList list;
    for (const auto& record : records_)
        list.push_back(record->snapshot());
    return list;
}

Subscription SimulatedStore::addTransactionObserver(PaymentTransactionObserver& observer) {
    // The observer is captured by reference, so it must outlive the returned subscription, whose
    // reset ends both of these.
    auto updated = std::make_shared<Subscription>(updated_.subscribe(
        [&observer](const TransactionList& batch) { observer.paymentQueueUpdatedTransactions(batch); }));
    auto removed = std::make_shared<Subscription>(removed_.subscribe(
        [&observer](const TransactionList& batch) { observer.paymentQueueRemovedTransactions(batch); }));
    // Later observers in the same run get no catch-up; they hear of changes from then on, or of a
    // deliverUnfinished.
    if (!firstObserverSeen_) {
        firstObserverSeen_ = true;
        deliver({}, false);
    }
    return Subscription([updated, removed] {
        updated->reset();
        removed->reset();
    });
}

void SimulatedStore::deliverUnfinished() {
    // Passing true repeats transactions that observers have already seen in their present state.
    deliver(transactions(), true);
}

// Delivers on a later turn. An empty batch stands for every unfinished transaction whose state no
// observer has seen yet in this run, taken when it runs; that is what a run's first observer gets.
// Without an observer nothing counts as delivered.
void SimulatedStore::deliver(const TransactionList& batch, bool always) {
    std::weak_ptr<int> life = life_;
    loop_.post([this, life, batch, always] {
        if (!life.lock() || updated_.empty())
            return;
        TransactionList due;
        // With always set, an empty batch stays empty and leads to no call.
        const TransactionList candidates = batch.empty() && !always ? transactions() : batch;
        for (const auto& transaction : candidates) {
            Record* record = find(transaction->transactionIdentifier);
            const int next = stage(transaction->transactionState);
            // If a first observer's catch-up delivers Purchased, the mark becomes 2, and an older
            // Purchasing batch still on the loop (stage 0) is dropped.
            if (!record || (!always && next <= record->deliveredStage))
                continue;
            // A forced delivery may carry an older snapshot, so max keeps the mark from going back
            // and letting a seen state through again.
            record->deliveredStage = std::max(record->deliveredStage, next);
            due.push_back(transaction);
        }
        if (!due.empty())
            updated_.call(due);
    });
}

void SimulatedStore::changed(Record& record) {
    // Saved before delivery, so a state is written out before observers can act on it.
    save();
    deliver({record.snapshot()}, false);
}

// ---------------------------------------------------------------------------------------------------
// The store's work on a payment.

void SimulatedStore::resume(Record& record) {
    const std::string identifier = record.transaction.transactionIdentifier;
    std::weak_ptr<int> life = life_;
    if (record.state() == PaymentTransactionState::Deferred) {
        // The wait is what remains of the deadline: deferred at 100, a payment settles at 160, so
        // a run starting at 130 waits 30 seconds and one starting at 200 waits 0. A missing
        // deadline counts as long past.
        const double delay = std::max(0.0, record.settleAt.value_or(0) - loop_.now());
        record.timer = TimerHandle(loop_, loop_.addTimer(delay, [this, life, identifier] {
            if (life.lock())
                advance(identifier, PaymentTransactionState::Deferred);
        }));
    } else if (record.state() == PaymentTransactionState::Purchasing) {
        // Posted rather than called, so addPayment returns before the outcome is worked out. The
        // final states need no further step.
        loop_.post([this, life, identifier] {
            if (life.lock())
                advance(identifier, PaymentTransactionState::Purchasing);
        });
    }
}

// Moves a transaction on from the state it was in when the step was arranged; a step that finds it in
// another state (settled meanwhile, or arranged twice) does nothing.
void SimulatedStore::advance(const std::string& identifier, PaymentTransactionState from) {
    Record* record = find(identifier);
    if (!record || !record->plan || record->state() != from)
        return;
    if (record->plan->deferred && from == PaymentTransactionState::Purchasing) {
        record->transaction.transactionState = PaymentTransactionState::Deferred;
        // The deferral is used up but the rest of the plan stays, and decides the outcome when the
        // timer fires. It is cleared before changed saves the record.
        record->plan->deferred = false;
        record->settleAt = loop_.now() + kDeferredSeconds;
        changed(*record);
        resume(*record);
        return;
    }
    switch (record->plan->kind) {
        case StoreOutcome::Kind::Stall:
            // The payment stays pending with its plan, until settlePending gives it another
            // outcome or a new run resumes it and stalls again.
            return;
        case StoreOutcome::Kind::Ask:
            ask(*record);
            return;
        default:
            apply(*record, *record->plan);
    }
}

void SimulatedStore::ask(Record& record) {
    // Without an authorizer the payment stays pending; setting one later does not by itself ask
    // about it.
    if (!authorizer_)
        return;
    std::weak_ptr<int> life = life_;
    // Shared by all copies of the answer callback, so the first answer counts and repeats do
    // nothing.
    auto answered = std::make_shared<bool>(false);
    const std::string identifier = record.transaction.transactionIdentifier;
    authorizer_(record.transaction.payment, product(record.transaction.payment.productIdentifier),
                [this, life, answered, identifier](const StoreOutcome& outcome) {
                    if (!life.lock() || std::exchange(*answered, true))
                        return;
                    settle(identifier, outcome);
                });
}

void SimulatedStore::settle(const std::string& identifier, const StoreOutcome& outcome) {
    Record* record = find(identifier);
    // The player may answer after the transaction was settled another way or finished; such an
    // answer is dropped.
    if (!record || !isPending(record->state()))
        return;
    // The new outcome takes effect now, so the old approval timer must not advance the record a
    // second time.
    record->timer.cancel();
    record->plan = outcome;
    // A payment already deferred is not deferred again, whereas a purchasing one given a deferred
    // outcome still goes through its waiting time.
    if (record->state() == PaymentTransactionState::Deferred)
        record->plan->deferred = false;
    save();
    advance(identifier, record->state());
}

bool SimulatedStore::settlePending(const StoreOutcome& outcome) {
    for (const auto& record : records_) {
        if (isPending(record->state())) {
            // New payments are appended, so the first pending record is the oldest. True means the
            // outcome was handed over; a stalling one leaves the payment pending.
            settle(record->transaction.transactionIdentifier, outcome);
            return true;
        }
    }
    return false;
}

void SimulatedStore::apply(Record& record, const StoreOutcome& outcome) {
    PaymentTransaction& transaction = record.transaction;
    switch (outcome.kind) {
        case StoreOutcome::Kind::Fail:
            transaction.transactionState = PaymentTransactionState::Failed;
            transaction.error = outcome.error();
            break;
        case StoreOutcome::Kind::Restore:
            transaction.transactionState = PaymentTransactionState::Restored;
            // Set before the receipt is built, which is made from the transaction as it stands.
            // The simulated restore names itself as its original.
            transaction.originalTransactionIdentifier = transaction.transactionIdentifier;
            transaction.transactionReceipt = transactionReceipt(transaction);
            break;
        default:
            transaction.transactionState = PaymentTransactionState::Purchased;
            transaction.transactionReceipt = transactionReceipt(transaction);
    }
    // When called from advance, outcome refers into this very plan, so it may be cleared only
    // after the last use of outcome.
    record.plan.reset();
    record.settleAt.reset();
    record.timer.cancel();
    changed(record);
    // Observers are called on a later turn, so the receipt is rewritten before they hear of the
    // purchase. Failed transactions are not listed in it.
    if (transaction.transactionState != PaymentTransactionState::Failed)
        writeReceipt();
}

// ---------------------------------------------------------------------------------------------------
// What the store shows of itself.

std::vector<std::string> SimulatedStore::finishedIdentifiers() const {
    std::vector<std::string> list;
    for (const auto& entry : finished_)
        list.push_back(entry.identifier);
    return list;
}

void SimulatedStore::setReceiptState(ReceiptState state) {
    receiptState_ = state;
    // Marks the file as dealt with, so that asking for its path later does not replace one
    // deliberately made missing.
    receiptEnsured_ = true;
    writeReceipt();
}

std::optional<std::string> SimulatedStore::appStoreReceiptPath() const {
    if (receiptState_ == ReceiptState::NoLocation)
        return std::nullopt;
    const std::string path = config_.folder + "/" + kReceiptFile;
    // The flag is set on the first request even when the file exists, so later requests in the run
    // skip the check. An existing file is kept as it is.
    if (!std::exchange(receiptEnsured_, true) && !Files::read(path))
        writeReceipt();
    return path;
}

nlohmann::json SimulatedStore::describe() const {
    // These tables are indexed by enumerator value, so their order must match the enums in the
    // header: RefreshAnswer::Stale is 1 and gives "stale".
    static const char* const kProductsAnswers[] = {"normal", "empty", "fail"};
    static const char* const kRefreshAnswers[] = {"renew", "stale", "fail"};
    static const char* const kReceiptStates[] = {"valid", "missing", "corrupt", "none"};
    nlohmann::json next = nlohmann::json::array();
    for (const auto& outcome : nextOutcomes_)
        next.push_back(outcome.text());
    // This is a separate JSON value, so removing the receipts from it leaves the queue's own
    // transactions untouched.
    nlohmann::json out = toJson();
    // The signed receipts say nothing a reader of the state needs.
    for (auto& transaction : out["transactions"])
        transaction.erase("receipt");
    out["canMakePayments"] = canMakePayments_;
    out["products"] = static_cast<int>(products_.size());
    out["productsAnswer"] = kProductsAnswers[static_cast<int>(productsAnswer_)];
    out["refreshAnswer"] = kRefreshAnswers[static_cast<int>(refreshAnswer_)];
    out["receipt"] = kReceiptStates[static_cast<int>(receiptState_)];
    out["defaultOutcome"] = defaultOutcome_.text();
    out["nextOutcomes"] = next;
    return out;
}

}  // namespace platform
