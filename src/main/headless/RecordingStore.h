#pragma once

#include <memory>
#include <vector>

#include "main/headless/EventLog.h"
#include "platform/PaymentQueue.h"
#include "platform/ProductRequestFactory.h"

namespace headless {

// The store's queue and requests as the system uses them, with every payment, finish, batch and request
// written to the event log ("store" entries).
class RecordingStore : public platform::PaymentQueue, public platform::ProductRequestFactory {
  public:
    // crashAt names the step at which the process kills itself (HeadlessOptions::crashAt).
    RecordingStore(platform::PaymentQueue& queue, platform::ProductRequestFactory& requests,
                   std::shared_ptr<EventLog> log, std::string crashAt = "");
    ~RecordingStore() override;

    bool canMakePayments() const override { return queue_.canMakePayments(); }
    void addPayment(const platform::Payment& payment) override;
    bool finishTransaction(const platform::PaymentTransaction& transaction) override;
    platform::TransactionList transactions() const override { return queue_.transactions(); }
    platform::Subscription addTransactionObserver(platform::PaymentTransactionObserver& observer) override;

    std::unique_ptr<platform::StoreRequest> makeProductsRequest(
        const std::set<std::string>& productIdentifiers,
        platform::ProductsRequestDelegate& delegate) override;
    std::unique_ptr<platform::StoreRequest> makeReceiptRefreshRequest(
        platform::StoreRequestDelegate& delegate) override;

    static const char* stateName(platform::PaymentTransactionState state);
    static nlohmann::json describe(const platform::PaymentTransaction& transaction);

  private:
    class Observer;

    // Ends the process at once, as a crash or a killed app does: nothing is flushed or torn down.
    void crashIf(const char* step) const;

    platform::PaymentQueue& queue_;
    platform::ProductRequestFactory& requests_;
    std::shared_ptr<EventLog> log_;
    std::string crashAt_;
};

}  // namespace headless
