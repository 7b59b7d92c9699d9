// The store's purchase sheet: the player's click on buy or cancel is the store's outcome of the payment.

#include <gdk/gdkkeysyms.h>

#include <vector>

#include "ShellTestSupport.h"
#include "platform/Bundle.h"
#include "platform/gtk/GtkPurchaseSheet.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxStore.h"

namespace shelltest {
namespace {

// Copies the transactions that have left Purchasing, in order of arrival, so a test can wait for
// the next answer by the size of settled.
struct Outcomes : platform::PaymentTransactionObserver {
    void paymentQueueUpdatedTransactions(const platform::TransactionList& batch) override {
        for (const auto& transaction : batch)
            if (transaction->transactionState != platform::PaymentTransactionState::Purchasing)
                settled.push_back(*transaction);
    }
    void paymentQueueRemovedTransactions(const platform::TransactionList&) override {}
    std::vector<platform::PaymentTransaction> settled;
};

class PurchaseSheetTest : public ShellTest {
  protected:
    void SetUp() override {
        showShell();
        platform::InfoDictionary info;
        info.bundleIdentifier = "app.quarlo.crystalcourt";
        store_ = std::make_unique<platform::LinuxStore>(linux().runLoop(), linux().paths(), info);
        sheet_ = std::make_unique<platform::GtkPurchaseSheet>(shell().window());
        store_->setProducts({{"jp.quarlo.dia100", "120", "ja_JP", "100ダイヤ"},
                             {"jp.quarlo.dia500", "600", "ja_JP", "500ダイヤ"}});
        // The answer is moved on to the sheet because it is given later, when the player clicks.
        // The lambda reads sheet_ at the time of the call, so the sheet has to exist before a
        // payment is added.
        store_->setAuthorizer([this](const platform::Payment& payment,
                                     const std::optional<platform::StoreProduct>& product,
                                     platform::SimulatedStore::Answer answer) {
            sheet_->ask(payment, product, std::move(answer));
        });
        store_->setDefaultOutcome(platform::StoreOutcome::ask());
        watching_ = store_->addTransactionObserver(outcomes_);
    }
    void TearDown() override {
        // The observation ends while the store still exists, and the sheet goes before the store
        // whose answers it may hold.
        watching_.reset();
        sheet_.reset();
        store_.reset();
    }

    // Waits until the dialog is mapped, since a click needs a widget with a place on screen. A
    // timeout counts as a failure but does not end the test, and the result may then be null.
    GtkWidget* shownSheet() {
        EXPECT_TRUE(waitUntil([&] { return sheet_->dialog() && gtk_widget_get_mapped(sheet_->dialog()); }));
        return sheet_->dialog();
    }
    GtkWidget* button(gint response) {
        return gtk_dialog_get_widget_for_response(GTK_DIALOG(shownSheet()), response);
    }

    std::unique_ptr<platform::LinuxStore> store_;
    std::unique_ptr<platform::GtkPurchaseSheet> sheet_;
    Outcomes outcomes_;
    platform::Subscription watching_;
};

TEST_F(PurchaseSheetTest, BuyPurchasesAndCancelOrEscapeCancels) {
    // Both payments are added before either is answered, so the sheet has to deal with them one
    // after the other.
    store_->addPayment({"jp.quarlo.dia100", 1});
    store_->addPayment({"jp.quarlo.dia500", 1});
    ASSERT_NE(shownSheet(), nullptr);
    EXPECT_EQ(sheet_->text(), "「100ダイヤ」を¥120で購入しますか？");
    ASSERT_TRUE(clickWidgetCentre(button(platform::GtkPurchaseSheet::kBuyResponse)));
    ASSERT_TRUE(waitUntil([&] { return outcomes_.settled.size() == 1; }));
    EXPECT_EQ(outcomes_.settled[0].transactionState, platform::PaymentTransactionState::Purchased);

    // The second payment waited for the first answer and comes on a sheet of its own.
    EXPECT_TRUE(waitUntil([&] { return sheet_->text() == "「500ダイヤ」を¥600で購入しますか？"; }));
    ASSERT_TRUE(clickWidgetCentre(button(platform::GtkPurchaseSheet::kCancelResponse)));
    ASSERT_TRUE(waitUntil([&] { return outcomes_.settled.size() == 2; }));
    EXPECT_EQ(outcomes_.settled[1].transactionState, platform::PaymentTransactionState::Failed);
    ASSERT_TRUE(outcomes_.settled[1].error);
    EXPECT_EQ(outcomes_.settled[1].error->code, platform::StoreError::PaymentCancelled);

    // This identifier is not among the products given to the store, so the text names the raw
    // identifier and leaves out the price.
    store_->addPayment({"jp.quarlo.unknown", 1});
    GtkWidget* sheet = shownSheet();
    EXPECT_EQ(sheet_->text(), "「jp.quarlo.unknown」購入しますか？");
    // Keys go to the window that has the focus, so Escape has to wait until the sheet is active.
    ASSERT_TRUE(waitUntil([&] { return gtk_window_is_active(GTK_WINDOW(sheet)); }));
    ASSERT_TRUE(pressAndReleaseKey(GDK_KEY_Escape));
    ASSERT_TRUE(waitUntil([&] { return outcomes_.settled.size() == 3; }));
    EXPECT_EQ(outcomes_.settled[2].error->code, platform::StoreError::PaymentCancelled);
    // No payment is waiting any more, so the third answer leaves no dialog behind.
    EXPECT_EQ(sheet_->dialog(), nullptr);
}

}  // namespace
}  // namespace shelltest
