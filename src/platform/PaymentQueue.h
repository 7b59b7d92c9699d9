#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.h"
#include "platform/UrlLoader.h"

namespace platform {

// The store's error, in the phone platform's numbers, so callers compare the codes as the system always has.
struct StoreError {
    static constexpr const char* kDomain = "SKErrorDomain";
    enum Code : int {
        Unknown = 0,
        ClientInvalid = 1,
        PaymentCancelled = 2,
        PaymentInvalid = 3,
        PaymentNotAllowed = 4,
    };
    std::string domain = kDomain;
    int code = Unknown;
    std::string description;

    bool operator==(const StoreError&) const = default;
};

// The numbers are the phone platform's, as the system compares them.
enum class PaymentTransactionState : int {
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

struct Payment {
    std::string productIdentifier;
    int quantity = 1;

    bool operator==(const Payment&) const = default;
};

// One transaction as the store reported it in a batch. The store keeps the live one; what the app holds is
// the state of that moment, and finishing goes by the identifier.
struct PaymentTransaction {
    std::string transactionIdentifier;
    PaymentTransactionState transactionState = PaymentTransactionState::Purchasing;
    Payment payment;
    // Seconds since the Unix epoch on the loop's clock, when the payment was added.
    double transactionDate = 0;
    // Failed transactions only.
    std::optional<StoreError> error;
    // The transaction's own signed receipt (a DER PKCS #7 container): purchased and restored ones only.
    std::optional<Bytes> transactionReceipt;
    // Restored ones only: the purchase they restore.
    std::optional<std::string> originalTransactionIdentifier;
};

using TransactionList = std::vector<std::shared_ptr<const PaymentTransaction>>;

class PaymentTransactionObserver {
  public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(const TransactionList& transactions) = 0;
    virtual void paymentQueueRemovedTransactions(const TransactionList& transactions) = 0;
};

// The store's queue of payments. A transaction stays in the queue, and in the file behind it, until the
// app finishes it; one that an earlier run left unfinished is handed to the first observer of the next
// run. Every batch comes on a later turn of the run loop, never inside the call that caused it.
class PaymentQueue {
  public:
    virtual ~PaymentQueue() = default;

    // Whether the player may pay at all (parental controls and the like).
    virtual bool canMakePayments() const = 0;
    // Queues a payment: a purchasing transaction comes in a batch, then the store's outcome.
    virtual void addPayment(const Payment& payment) = 0;
    // Takes the transaction out of the queue. Finishing one that is still purchasing, or one the queue does
    // not hold, is an error: false, and nothing changes.
    virtual bool finishTransaction(const PaymentTransaction& transaction) = 0;
    // The unfinished transactions, oldest first.
    virtual TransactionList transactions() const = 0;
    // The observation ends with the handle.
    virtual Subscription addTransactionObserver(PaymentTransactionObserver& observer) = 0;
};

}  // namespace platform
