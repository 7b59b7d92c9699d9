#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/PaymentQueue.h"
#include "platform/ProductRequestFactory.h"
#include "platform/ReceiptStore.h"
#include "platform/RunLoop.h"
#include "platform/StoreOutcome.h"

namespace platform {

class StoreReceiptSigner;

// The application store as the phone has it, simulated on this machine: products with prices, a payment
// queue whose outcomes are scripted (or asked of the player), and signed receipts.
//
// The queue lives in a file in the store's folder, replaced atomically on every change, so a transaction
// that a run left unfinished is there at the next start; the first observer of that run gets it again,
// and a payment the store was still working on goes on from where it was. The receipt file in the same
// folder lists the purchased and restored transactions that are not finished yet, as a real receipt
// lists consumable items; it and every transaction's own receipt are PKCS #7 signed-data.
class SimulatedStore : public PaymentQueue, public ProductRequestFactory, public ReceiptStore {
  public:
    static constexpr const char* kQueueFile = "payment-queue.json";
    static constexpr const char* kReceiptFile = "receipt";
    // How long a deferred payment waits for its approval.
    static constexpr double kDeferredSeconds = 60;
    // Finished transactions the file remembers, newest last.
    static constexpr std::size_t kFinishedKept = 1000;

    enum class ProductsAnswer { Normal, Empty, Fail };
    enum class RefreshAnswer { Renew, Stale, Fail };
    enum class ReceiptState { Valid, Missing, Corrupt, NoLocation };

    struct Config {
        // Holds the queue file, the receipt and the signing key; made 0700 when missing.
        std::string folder;
        std::string bundleIdentifier;
        std::string appVersion;
        std::string originalAppVersion;
        // Of the queue file; the receipt can always be made again and is never flushed.
        Durability durability = Durability::Durable;

        // The application's store in the folder: bundle identifier and version from the information
        // dictionary.
        static Config forApplication(std::string folder, const InfoDictionary& info, Durability durability);
    };

    // Asks the player about a payment; the answer may come at any later time, at most once.
    using Answer = std::function<void(const StoreOutcome& outcome)>;
    using Authorizer = std::function<void(const Payment& payment, const std::optional<StoreProduct>& product,
                                          Answer answer)>;

    SimulatedStore(RunLoop& loop, Config config);
    ~SimulatedStore() override;
    SimulatedStore(const SimulatedStore&) = delete;
    SimulatedStore& operator=(const SimulatedStore&) = delete;

    // PaymentQueue.
    bool canMakePayments() const override { return canMakePayments_; }
    void addPayment(const Payment& payment) override;
    bool finishTransaction(const PaymentTransaction& transaction) override;
    TransactionList transactions() const override;
    Subscription addTransactionObserver(PaymentTransactionObserver& observer) override;

    // ProductRequestFactory.
    std::unique_ptr<StoreRequest> makeProductsRequest(const std::set<std::string>& productIdentifiers,
                                                      ProductsRequestDelegate& delegate) override;
    // None on systems below 7 (the installed device profile's), which offer no receipt refresh.
    std::unique_ptr<StoreRequest> makeReceiptRefreshRequest(StoreRequestDelegate& delegate) override;

    // ReceiptStore.
    std::optional<std::string> appStoreReceiptPath() const override;

    // The store's side, as tests, the driver and the desktop shell script it.
    void setCanMakePayments(bool allowed) { canMakePayments_ = allowed; }
    void setProducts(std::vector<StoreProduct> products) { products_ = std::move(products); }
    const std::vector<StoreProduct>& products() const { return products_; }
    std::optional<StoreProduct> product(const std::string& identifier) const;
    void setProductsAnswer(ProductsAnswer answer) { productsAnswer_ = answer; }
    void setRefreshAnswer(RefreshAnswer answer) { refreshAnswer_ = answer; }
    // Missing and corrupt take effect on the file at once; a renewing refresh makes it valid again.
    void setReceiptState(ReceiptState state);
    ReceiptState receiptState() const { return receiptState_; }
    // Outcomes for the next payments, in order; after them every payment gets the default.
    void queueOutcome(const StoreOutcome& outcome) { nextOutcomes_.push_back(outcome); }
    void setDefaultOutcome(const StoreOutcome& outcome) { defaultOutcome_ = outcome; }
    void setAuthorizer(Authorizer authorizer) { authorizer_ = std::move(authorizer); }
    // Gives the oldest transaction still purchasing or deferred this outcome now; false when there is none.
    bool settlePending(const StoreOutcome& outcome);
    // Hands every unfinished transaction to the observers in one batch.
    void deliverUnfinished();
    // The identifiers of the finished transactions, oldest first, and how many transactions were made.
    std::vector<std::string> finishedIdentifiers() const;
    std::uint64_t createdCount() const { return serial_; }
    const std::string& folder() const { return config_.folder; }

    // Everything above as one JSON object: settings, the queue and the finished transactions.
    nlohmann::json describe() const;

  protected:
    // A new run on the same folder: the file is read again, outcomes in progress go on, and the first
    // observer gets the unfinished transactions. Observers of the old run stay subscribed.
    void reload();

  private:
    struct Record {
        PaymentTransaction transaction;
        // What comes next for a transaction still purchasing or deferred.
        std::optional<StoreOutcome> plan;
        // When a deferred one is settled, on the loop's clock.
        std::optional<double> settleAt;
        // The latest stage handed to an observer in this run; -1 for none.
        int deliveredStage = -1;
        TimerHandle timer;

        std::shared_ptr<const PaymentTransaction> snapshot() const {
            return std::make_shared<const PaymentTransaction>(transaction);
        }
        PaymentTransactionState state() const { return transaction.transactionState; }
    };
    class Request;
    struct Finished {
        std::string identifier;
        std::string productIdentifier;
        PaymentTransactionState state;
    };

    Record* find(const std::string& identifier) const;
    std::string nextIdentifier();
    StoreOutcome takeOutcome();
    void resume(Record& record);
    void advance(const std::string& identifier, PaymentTransactionState from);
    void ask(Record& record);
    void settle(const std::string& identifier, const StoreOutcome& outcome);
    void apply(Record& record, const StoreOutcome& outcome);
    void changed(Record& record);
    void deliver(const TransactionList& batch, bool always);

    // The answers of the requests (SimulatedStoreRequests.cpp).
    void answerProducts(const std::set<std::string>& identifiers, ProductsRequestDelegate& delegate,
                        StoreRequest& request, const std::weak_ptr<int>& token);
    void answerRefresh(StoreRequestDelegate& delegate, StoreRequest& request);

    // The files (SimulatedStoreFiles.cpp).
    void load();
    void save();
    nlohmann::json toJson() const;
    void readJson(const nlohmann::json& file);
    Bytes receiptContent(const std::vector<const PaymentTransaction*>& purchases) const;
    std::optional<Bytes> transactionReceipt(const PaymentTransaction& transaction);
    void writeReceipt() const;

    RunLoop& loop_;
    Config config_;
    std::unique_ptr<StoreReceiptSigner> signer_;
    std::shared_ptr<int> life_;
    bool canMakePayments_ = true;
    std::vector<StoreProduct> products_;
    ProductsAnswer productsAnswer_ = ProductsAnswer::Normal;
    RefreshAnswer refreshAnswer_ = RefreshAnswer::Renew;
    ReceiptState receiptState_ = ReceiptState::Valid;
    std::vector<StoreOutcome> nextOutcomes_;
    StoreOutcome defaultOutcome_;
    Authorizer authorizer_;
    std::vector<std::unique_ptr<Record>> records_;
    std::vector<Finished> finished_;
    std::uint64_t serial_ = 0;
    // Whether the run's first observer has come; it gets the unfinished transactions.
    bool firstObserverSeen_ = false;
    // Whether this run has made sure of the receipt file; a missing one is made when its place is first
    // asked for, as the phone has one from the installation on.
    mutable bool receiptEnsured_ = false;
    SubscriberList<const TransactionList&> updated_;
    SubscriberList<const TransactionList&> removed_;
};

}  // namespace platform
