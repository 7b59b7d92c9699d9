/*
 * Buys one product in a simulated store, drops the store without finishing the purchase, and
 * checks what is left for the next run. The queue file is read straight from disk first, then a
 * second store over the same folder must bring the same transaction to its first observer.
 * Finishing it there empties the queue and leaves its identifier in the finished list. The stores
 * share the fixture's run loop and folder, and each must be gone before the next one opens.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxStore.h"
#include "purchase/ReceiptReader.h"
#include "support/TempFolder.h"

using namespace platform;

namespace {

// Keeps a copy of each transaction, so the values stay readable after the batch and its store are
// gone.
struct Batches : PaymentTransactionObserver {
    void paymentQueueUpdatedTransactions(const TransactionList& batch) override {
        for (const auto& transaction : batch)
            updated.push_back(*transaction);
    }
    void paymentQueueRemovedTransactions(const TransactionList&) override {}
    std::vector<PaymentTransaction> updated;
};

struct LinuxStoreTest : ::testing::Test {
    LinuxStoreTest() {
        info.bundleIdentifier = "app.quarlo.crystalcourt";
        info.bundleVersion = "110";
    }
    std::unique_ptr<LinuxStore> open() {
        auto store = std::make_unique<LinuxStore>(loop, paths, info);
        store->setProducts({{"jp.quarlo.dia100", "120", "ja_JP", "100ダイヤ"}});
        return store;
    }

    LinuxRunLoop loop{true};
    testsupport::TempFolder folder;
    // Built from the folder's path, so folder has to stay declared above it: members are
    // initialised in declaration order.
    Paths paths = Paths::underRoot(folder.path(), QUARLO_RESOURCES_DIR);
    InfoDictionary info;
};

}  // namespace

TEST_F(LinuxStoreTest, AnUnfinishedPurchaseIsInTheFileAndComesToTheNextRunsFirstObserver) {
    std::string identifier;
    {
        auto store = open();
        Batches seen;
        Subscription watching = store->addTransactionObserver(seen);
        store->addPayment({"jp.quarlo.dia100", 1});
        // One payment is reported twice before the store goes away, and the identifier is taken
        // from the last report.
        ASSERT_TRUE(loop.runUntil([&] { return seen.updated.size() == 2; }, 5));
        identifier = seen.updated.back().transactionIdentifier;
    }
    const std::string queueFile = paths.preferencesDirectory + "/StoreKit/" + SimulatedStore::kQueueFile;
    EXPECT_EQ(testsupport::modeOf(paths.preferencesDirectory + "/StoreKit"), 0700);
    EXPECT_EQ(testsupport::modeOf(queueFile), 0600);
    EXPECT_EQ(testsupport::modeOf(paths.preferencesDirectory + "/StoreKit/receipt-signing-key.pem"), 0600);
    EXPECT_EQ(testsupport::modeOf(paths.preferencesDirectory + "/StoreKit/receipt-signing-certificate.pem"),
              0600);
    const auto file = nlohmann::json::parse(Files::read(queueFile).value_or("null"));
    ASSERT_EQ(file["transactions"].size(), 1u);
    EXPECT_EQ(file["transactions"][0]["identifier"], identifier);

    auto store = open();
    Batches next;
    Subscription watching = store->addTransactionObserver(next);
    ASSERT_TRUE(loop.runUntil([&] { return !next.updated.empty(); }, 5));
    EXPECT_EQ(next.updated[0].transactionIdentifier, identifier);
    EXPECT_EQ(next.updated[0].transactionState, PaymentTransactionState::Purchased);
    const auto receipt = readReceiptFile(*store->appStoreReceiptPath());
    ASSERT_TRUE(receipt && receipt->inApp);
    // The purchase has been delivered in two runs by now, yet the receipt lists it once.
    EXPECT_EQ(receipt->inApp->size(), 1u);
    EXPECT_TRUE(store->finishTransaction(next.updated[0]));
    // Closed before the next stores open, so they can know only what is on disk. Each open() below
    // makes a temporary store that ends with its statement.
    store.reset();
    EXPECT_TRUE(open()->transactions().empty());
    EXPECT_EQ(open()->finishedIdentifiers(), (std::vector<std::string>{identifier}));
}
