/*
 * Checks a simulated app store from payment to receipt. A payment joins a queue, moves through its
 * scripted outcome on later turns of the fake loop and reaches the observers in batches; it stays
 * queued, even across a restart, until it is finished. Tests therefore script the outcome first,
 * then pay, then run the loop with runUntilIdle or advance before they look at what was recorded.
 * Product and refresh requests answer a delegate in the same delayed way, and the receipt file
 * follows the purchases that are still open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/fake/FakeStore.h"
#include "purchase/ReceiptReader.h"
#include "support/FakePlatformTest.h"
#include "support/TempFolder.h"

using namespace platform;
using namespace platform::fake;

namespace {

using State = PaymentTransactionState;

constexpr const char* kDia100 = "jp.quarlo.dia100";
constexpr const char* kDia500 = "jp.quarlo.dia500";

// Every batch the store hands over, as (identifier, state) pairs.
class BatchRecorder : public PaymentTransactionObserver {
  public:
    // Plain copies taken at delivery, so a later change to a transaction cannot alter what was
    // recorded. The defaulted comparison lets whole batches be compared at once.
    struct Entry {
        std::string identifier;
        State state;
        std::optional<int> errorCode;
        bool hasReceipt;
        bool operator==(const Entry&) const = default;
    };

    void paymentQueueUpdatedTransactions(const TransactionList& batch) override {
        updated.push_back(entries(batch));
    }
    void paymentQueueRemovedTransactions(const TransactionList& batch) override {
        removed.push_back(entries(batch));
    }

    static std::vector<Entry> entries(const TransactionList& batch) {
        std::vector<Entry> out;
        for (const auto& t : batch)
            out.push_back({t->transactionIdentifier, t->transactionState,
                           t->error ? std::optional(t->error->code) : std::nullopt,
                           t->transactionReceipt.has_value()});
        return out;
    }
    // Flattens the batches, so a test can check the order of states without caring how they were
    // grouped.
    std::vector<State> updatedStates() const {
        std::vector<State> out;
        for (const auto& batch : updated)
            for (const auto& entry : batch)
                out.push_back(entry.state);
        return out;
    }

    std::vector<std::vector<Entry>> updated;
    std::vector<std::vector<Entry>> removed;
};

class SimulatedStoreTest : public FakePlatformTest {
  protected:
    SimulatedStoreTest() {
        // The request test relies on this list: it asks for kDia500 and for an identifier that is
        // not here, which comes back as invalid.
        store().setProducts({{kDia100, "120", "ja_JP", "100ダイヤ"}, {kDia500, "600", "ja_JP", "500ダイヤ"}});
    }

    FakeStore& store() { return fakes.app().store(); }
    void pay(const std::string& product = kDia100) { store().addPayment({product, 1}); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. An empty queue
    // gives null, and the callers dereference the result, so call it only when one transaction
    // must be queued.
    std::shared_ptr<const PaymentTransaction> only() {
        const auto list = store().transactions();
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? nullptr : list.front();
    }

    BatchRecorder observer;
};

TEST_F(SimulatedStoreTest, APaymentComesAsPurchasingThenPurchasedEachOnALaterTurn) {
    // Kept in a local so that the subscription ends before the fixture's observer is destroyed.
    Subscription watching = store().addTransactionObserver(observer);
    pay();
    // Nothing arrives inside addPayment itself; both batches need the loop to run.
    EXPECT_TRUE(observer.updated.empty());
    fakes.runUntilIdle();
    ASSERT_EQ(observer.updated.size(), 2u);
    EXPECT_EQ(observer.updatedStates(), (std::vector<State>{State::Purchasing, State::Purchased}));
    EXPECT_FALSE(observer.updated[0][0].hasReceipt);
    const auto purchased = only();
    ASSERT_TRUE(purchased->transactionReceipt);
    // The receipt carried by the transaction lists that single purchase, under the transaction's
    // own identifier.
    const auto own = readReceiptData(*purchased->transactionReceipt);
    ASSERT_TRUE(own && own->inApp);
    ASSERT_EQ(own->inApp->size(), 1u);
    EXPECT_EQ(std::get<std::string>(own->inApp->front().at("TransactionIdentifier")),
              purchased->transactionIdentifier);
    EXPECT_EQ(own->value("BundleIdentifier"), "app.quarlo.crystalcourt");
}

TEST_F(SimulatedStoreTest, ScriptedOutcomesEndInTheirStatesAndErrors) {
    struct Case {
        const char* outcome;
        std::vector<State> states;
        std::optional<int> errorCode;
    };
    // A cancel is a failure with its own code, and "fail" takes the code as a number. Both "stall"
    // and "ask" stop at Purchasing, while "defer" puts a Deferred step before the final state.
    const std::vector<Case> cases = {
        {"purchase", {State::Purchasing, State::Purchased}, std::nullopt},
        {"fail 0", {State::Purchasing, State::Failed}, StoreError::Unknown},
        {"fail 3", {State::Purchasing, State::Failed}, StoreError::PaymentInvalid},
        {"cancel", {State::Purchasing, State::Failed}, StoreError::PaymentCancelled},
        {"restore", {State::Purchasing, State::Restored}, std::nullopt},
        {"stall", {State::Purchasing}, std::nullopt},
        {"ask", {State::Purchasing}, std::nullopt},
        {"defer purchase", {State::Purchasing, State::Deferred, State::Purchased}, std::nullopt},
        {"defer cancel", {State::Purchasing, State::Deferred, State::Failed}, StoreError::PaymentCancelled},
    };
    Subscription watching = store().addTransactionObserver(observer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        observer.updated.clear();
        auto outcome = StoreOutcome::parse(c.outcome);
        ASSERT_TRUE(outcome);
        // The text form has to lead back to the same words, so an outcome can be parsed, written
        // and parsed again.
        EXPECT_EQ(outcome->text(), c.outcome);
        store().queueOutcome(*outcome);
        pay();
        // A deferred payment gets its final answer only after this time has passed; runUntilIdle
        // would leave it at Deferred.
        fakes.advance(SimulatedStore::kDeferredSeconds);
        EXPECT_EQ(observer.updatedStates(), c.states);
        EXPECT_EQ(observer.updated.back()[0].errorCode, c.errorCode);
        // A stalled or asked payment is still open and could not be finished. Failing it here lets
        // the loop below clear the queue, so the next case starts with no old transaction.
        store().settlePending(StoreOutcome::fail(StoreError::Unknown));
        fakes.runUntilIdle();
        for (const auto& t : store().transactions())
            store().finishTransaction(*t);
    }
    EXPECT_FALSE(StoreOutcome::parse("fail"));
    EXPECT_FALSE(StoreOutcome::parse("buy"));
}

TEST_F(SimulatedStoreTest, OnlyAnAnsweredTransactionCanBeFinished) {
    Subscription watching = store().addTransactionObserver(observer);
    store().setDefaultOutcome(StoreOutcome::stall());
    pay();
    fakes.runUntilIdle();
    const auto purchasing = only();
    // Still Purchasing, so finishing is refused and the transaction stays in the queue.
    EXPECT_FALSE(store().finishTransaction(*purchasing));
    EXPECT_TRUE(store().settlePending(StoreOutcome::purchase()));
    fakes.runUntilIdle();
    EXPECT_TRUE(store().finishTransaction(*purchasing));
    // Finishing the same transaction succeeds once; a repeat reports false.
    EXPECT_FALSE(store().finishTransaction(*purchasing));
    // The removal is announced on a later turn, as the updates are, and not within
    // finishTransaction.
    EXPECT_TRUE(observer.removed.empty());
    fakes.runUntilIdle();
    ASSERT_EQ(observer.removed.size(), 1u);
    EXPECT_EQ(observer.removed[0][0].identifier, purchasing->transactionIdentifier);
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_EQ(store().finishedIdentifiers(), (std::vector<std::string>{purchasing->transactionIdentifier}));
    // Returns false because no payment is left that waits for an answer.
    EXPECT_FALSE(store().settlePending(StoreOutcome::purchase()));
}

TEST_F(SimulatedStoreTest, TheReceiptListsThePurchasesNotFinishedYet) {
    Subscription watching = store().addTransactionObserver(observer);
    pay(kDia100);
    pay(kDia500);
    fakes.runUntilIdle();
    const auto path = store().appStoreReceiptPath();
    ASSERT_TRUE(path);
    auto receipt = readReceiptFile(*path);
    ASSERT_TRUE(receipt && receipt->inApp);
    ASSERT_EQ(receipt->inApp->size(), 2u);
    // The entries follow the order of payment, so index 1 is the second product.
    EXPECT_EQ(std::get<std::string>((*receipt->inApp)[1].at("ProductIdentifier")), kDia500);
    EXPECT_EQ(std::get<std::uint64_t>((*receipt->inApp)[1].at("Quantity")), 1u);
    // Finishing updates the receipt within the call: the file is read again without running the
    // loop, and one of the two purchases is already gone.
    store().finishTransaction(*store().transactions().front());
    receipt = readReceiptFile(*path);
    ASSERT_TRUE(receipt && receipt->inApp);
    EXPECT_EQ(receipt->inApp->size(), 1u);
}

TEST_F(SimulatedStoreTest, TheFirstObserverOfANewRunGetsTheUnfinishedOnesOnce) {
    {
        // The block ends this subscription before the restart, so that only observers of the new
        // run are registered when the open transactions are handed out.
        Subscription watching = store().addTransactionObserver(observer);
        store().queueOutcome(StoreOutcome::purchase());
        // Outcomes are used in the order they were queued: the first payment is purchased and the
        // second stalls.
        store().queueOutcome(StoreOutcome::stall());
        pay(kDia100);
        pay(kDia500);
        fakes.runUntilIdle();
    }
    store().restart();
    BatchRecorder next;
    BatchRecorder second;
    // Both observers register before the loop runs. That is why the second one still gets the
    // batch which the first one's registration brought about.
    Subscription first = store().addTransactionObserver(next);
    Subscription later = store().addTransactionObserver(second);
    fakes.runUntilIdle();
    ASSERT_EQ(next.updated.size(), 1u);
    ASSERT_EQ(next.updated[0].size(), 2u);
    EXPECT_EQ(next.updated[0][0].state, State::Purchased);
    EXPECT_EQ(next.updated[0][1].state, State::Purchasing);
    // Both observers share the one batch; no transaction comes twice.
    EXPECT_EQ(second.updated, next.updated);
    // Only the stalled payment was waiting, so settling it adds one Purchased to the two states
    // already seen.
    EXPECT_TRUE(store().settlePending(StoreOutcome::purchase()));
    fakes.runUntilIdle();
    EXPECT_EQ(next.updatedStates(),
              (std::vector<State>{State::Purchased, State::Purchasing, State::Purchased}));
}

TEST_F(SimulatedStoreTest, APaymentTheStoreWasWorkingOnGoesOnInTheNextRun) {
    store().queueOutcome(StoreOutcome::purchase().afterDeferral());
    pay();
    // The run ends at once: the store has not even started on the payment.
    store().restart();
    Subscription watching = store().addTransactionObserver(observer);
    fakes.runUntilIdle();
    // This observer came after the restart, and the first state it hears is already Deferred; no
    // Purchasing is reported to it.
    EXPECT_EQ(observer.updatedStates(), (std::vector<State>{State::Deferred}));
    store().restart();
    BatchRecorder next;
    Subscription again = store().addTransactionObserver(next);
    // The open transaction is handed out again as Deferred, and waiting the full time in the new
    // run then brings the answer.
    fakes.advance(SimulatedStore::kDeferredSeconds);
    EXPECT_EQ(next.updatedStates(), (std::vector<State>{State::Deferred, State::Purchased}));
}

TEST_F(SimulatedStoreTest, AnUnreadableQueueFileIsKeptAside) {
    const std::string path = store().folder() + "/" + SimulatedStore::kQueueFile;
    // This is well-formed JSON, but its transaction entry cannot be read back, and the queue is
    // refused as a whole.
    ASSERT_TRUE(Files::writeAtomically(path, "{\"serial\": 3, \"transactions\": [{\"state\": 9}]}"));
    // The restart makes the store read the file written above; before it, the store works with the
    // queue it already has.
    store().restart();
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_TRUE(Files::read(path + ".unreadable"));
    pay();
    fakes.runUntilIdle();
    // The identifier ends in 1, so the serial 3 from the refused file was not taken over.
    EXPECT_EQ(only()->transactionIdentifier, "1000000000000001");
}

TEST_F(SimulatedStoreTest, AskedPaymentsWaitForTheAnswer) {
    std::vector<std::string> asked;
    SimulatedStore::Answer answer;
    store().setAuthorizer([&](const Payment& payment, const std::optional<StoreProduct>& product,
                              SimulatedStore::Answer reply) {
        // The product is optional, and "?" marks a payment for which the store passed none.
        asked.push_back(payment.productIdentifier + " " + (product ? product->price : "?"));
        // Keeping the reply lets the test answer after the call has returned; until then the
        // payment stays at Purchasing.
        answer = std::move(reply);
    });
    store().setDefaultOutcome(StoreOutcome::ask());
    Subscription watching = store().addTransactionObserver(observer);
    pay(kDia500);
    fakes.runUntilIdle();
    EXPECT_EQ(asked, (std::vector<std::string>{"jp.quarlo.dia500 600"}));
    ASSERT_TRUE(answer);
    answer(StoreOutcome::cancel());
    // The first answer counts. The payment was already cancelled, so this purchase changes
    // nothing.
    answer(StoreOutcome::purchase());
    fakes.runUntilIdle();
    EXPECT_EQ(observer.updatedStates(), (std::vector<State>{State::Purchasing, State::Failed}));
}

// The answers of the product requests, each delivered after the call that started the request.
class ProductAnswers : public ProductsRequestDelegate {
  public:
    // Writes the counts as known/invalid, so "response 1/1" stands for one product found and one
    // identifier refused.
    void productsRequestDidReceiveResponse(StoreRequest&, const ProductsResponse& response) override {
        log.push_back("response " + std::to_string(response.products.size()) + "/" +
                      std::to_string(response.invalidProductIdentifiers.size()));
        last = response;
    }
    void requestDidFinish(StoreRequest&) override { log.push_back("finish"); }
    void requestDidFailWithError(StoreRequest&, const StoreError& error) override {
        log.push_back("fail " + std::to_string(error.code));
    }
    std::vector<std::string> log;
    ProductsResponse last;
};

TEST_F(SimulatedStoreTest, ProductRequestsAnswerAsScripted) {
    struct Case {
        SimulatedStore::ProductsAnswer answer;
        std::vector<std::string> log;
    };
    // A failing request logs only the failure, with no "finish" after it. An empty answer drops
    // the invalid identifier as well, hence 0/0.
    const std::vector<Case> cases = {
        {SimulatedStore::ProductsAnswer::Normal, {"response 1/1", "finish"}},
        {SimulatedStore::ProductsAnswer::Empty, {"response 0/0", "finish"}},
        {SimulatedStore::ProductsAnswer::Fail, {"fail 0"}},
    };
    for (const auto& c : cases) {
        ProductAnswers answers;
        store().setProductsAnswer(c.answer);
        auto request = store().makeProductsRequest({kDia500, "jp.quarlo.unknown"}, answers);
        request->start();
        // Starting a request must not call the delegate at once.
        EXPECT_TRUE(answers.log.empty());
        fakes.runUntilIdle();
        EXPECT_EQ(answers.log, c.log);
    }
    ProductAnswers answers;
    store().setProductsAnswer(SimulatedStore::ProductsAnswer::Normal);
    auto request = store().makeProductsRequest({kDia500}, answers);
    request->start();
    // Destroying the request before the loop runs withdraws it, and the delegate hears nothing. A
    // caller must therefore hold the request until it is answered.
    request.reset();
    fakes.runUntilIdle();
    EXPECT_TRUE(answers.log.empty());
}

TEST_F(SimulatedStoreTest, ARefreshRenewsTheReceiptUnlessScriptedOtherwise) {
    struct Case {
        SimulatedStore::RefreshAnswer answer;
        std::string log;
        bool readable;
    };
    // "Stale" finishes like "Renew" but leaves the receipt unreadable, so a finish alone does not
    // prove that the receipt is good; it has to be read again.
    const std::vector<Case> cases = {
        {SimulatedStore::RefreshAnswer::Renew, "finish", true},
        {SimulatedStore::RefreshAnswer::Stale, "finish", false},
        {SimulatedStore::RefreshAnswer::Fail, "fail 0", false},
    };
    const std::string path = *store().appStoreReceiptPath();
    EXPECT_TRUE(readReceiptFile(path));
    for (const auto& c : cases) {
        // Spoils the receipt before each case, since the renewed one from an earlier case would
        // otherwise still be readable.
        store().setReceiptState(SimulatedStore::ReceiptState::Corrupt);
        store().setRefreshAnswer(c.answer);
        ProductAnswers answers;
        auto refresh = store().makeReceiptRefreshRequest(answers);
        ASSERT_TRUE(refresh);
        refresh->start();
        fakes.runUntilIdle();
        EXPECT_EQ(answers.log, (std::vector<std::string>{c.log}));
        EXPECT_EQ(readReceiptFile(path).has_value(), c.readable);
    }
    // "Missing" takes away the file but keeps its path, while "NoLocation" gives no path at all;
    // callers have to handle both.
    store().setReceiptState(SimulatedStore::ReceiptState::Missing);
    EXPECT_FALSE(Files::read(path));
    store().setReceiptState(SimulatedStore::ReceiptState::NoLocation);
    EXPECT_FALSE(store().appStoreReceiptPath());
}

TEST_F(SimulatedStoreTest, SystemsBelowSevenOfferNoRefresh) {
    // On this system version the store gives null instead of a request, so callers must test the
    // result before they start it.
    fakes.deviceProfile().systemVersion = "6.1.3";
    ProductAnswers answers;
    EXPECT_FALSE(store().makeReceiptRefreshRequest(answers));
}

TEST_F(SimulatedStoreTest, TheSigningKeyIsMadeOnceAndKeptPrivate) {
    const std::string path = *store().appStoreReceiptPath();
    const std::string keyPath = store().folder() + "/" + "receipt-signing-key.pem";
    const auto key = Files::read(keyPath);
    ASSERT_TRUE(key);
    EXPECT_NE(key->find("PRIVATE KEY"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(keyPath.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must let the owner read and write and nobody
    // else do anything.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    pay();
    fakes.runUntilIdle();
    // The purchase must leave the key file exactly as it was.
    EXPECT_EQ(Files::read(keyPath), key);
    EXPECT_TRUE(readReceiptFile(path));
}

}  // namespace
