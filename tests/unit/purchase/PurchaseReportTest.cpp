/*
 * Follows a purchase from the store's outcome to the report for the game site, and on to what the
 * site's answer does with the transaction. The default device builds the report from the receipt
 * file; system 6.1.3 uses the receipt of the transaction itself. A transaction stays in the
 * store's queue until an answer finishes it, and an answer that settles nothing has the report
 * sent again. Tests that run several rounds therefore close a round with result "2", which
 * finishes the transaction without sending events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/purchase/PurchaseFixture.h"

namespace purchase_test {
namespace {

using nlohmann::json;
using Store = platform::SimulatedStore;

constexpr const char* kLeftoverMessage = "ダウンロードできていなかったアイテムをダウンロードしました。";
constexpr const char* kFailedMessage = "購入に失敗しました。";
constexpr const char* kUpdateMessage = "決済中にエラーが発生しました。\n決済情報を更新します。";

// The call back is handed over percent-encoded, as the case table below writes it.
std::string answerJson(const std::string& status, const std::string& result,
                       const std::string& callBack = "") {
    return json{{"status", status}, {"result", result}, {"call_back", callBack}}.dump();
}

// The receipt-file report (system 7 and later), the default device.
class ReceiptFileReportTest : public PurchaseFixture {
  protected:
    ReceiptFileReportTest() { showStartPage(); }
};

TEST_F(ReceiptFileReportTest, TheReportCarriesTheReceiptEntryOfTheStoredProduct) {
    purchaseUpToTheReport();
    ASSERT_TRUE(isOpen(kReportUrl));
    const std::string body = lastBodyTo(kReportUrl);
    ASSERT_EQ(body.rfind("send_data=", 0), 0u);
    // Base64 in lines of 76 with CR LF, "_" in place of "+".
    const std::string wrapped = body.substr(10);
    EXPECT_EQ(wrapped.find('+'), std::string::npos);
    // The first break comes right after 76 characters, so position 76 is the CR.
    EXPECT_EQ(wrapped.find("\r\n"), 76u);
    const auto transaction = store().transactions().at(0);
    // reportOf drops the line breaks and turns "_" back into "+" before it decodes.
    const json report = reportOf(body);
    // Both sides are dumped from parsed JSON, whose object members are sorted by key, so the order
    // of members isn't tested. The purchase date can't be known beforehand, so it is copied from
    // the report; what remains tested is that the original date equals it and, below, that it has
    // 19 characters. For a first purchase the original transaction identifier is the transaction's
    // own.
    EXPECT_EQ(report.dump(), json::parse(R"({"settlement_status":"0","sns_id":"12345678","app_id":"17",
        "u_charge_info_id":"c-1","receipt_kind":"1","receipt":{"BundleIdentifier":"app.quarlo.crystalcourt",
        "OriginalPurchaseDate":")" + report["receipt"].value("PurchaseDate", "") +
                                         R"(",
        "OriginalTransactionIdentifier":")" +
                                         transaction->transactionIdentifier + R"(",
        "ProductIdentifier":"jp.quarlo.dia100","PurchaseDate":")" +
                                         report["receipt"].value("PurchaseDate", "") +
                                         R"(","Quantity":"1","TransactionIdentifier":")" +
                                         transaction->transactionIdentifier + R"(","Version":"110"}})")
                                 .dump());
    EXPECT_EQ(report["receipt"]["PurchaseDate"].get<std::string>().size(), 19u);
    EXPECT_EQ(actionType(), "2");
    // The screen counts as connected for as long as the report has no answer.
    EXPECT_TRUE(game->connected());
}

// What the receipt-file walk reports for each outcome of the store and state of the receipt.
TEST_F(ReceiptFileReportTest, TheWalkReportsEachOutcomeWithItsSettlement) {
    struct Case {
        const char* name;
        const char* outcome;
        Store::ReceiptState receipt;
        Store::RefreshAnswer refresh;
        std::optional<std::string> settlement;  // none: no report at all
        // Whether the receipt holds an entry for the product; without one the report's
        // ProductIdentifier is "(null)".
        bool entry;
    };
    // Settlement "0" goes with a readable receipt, "1" with a cancel, "2" with a receipt that has
    // no location and "3" with one that a refresh couldn't repair. The failure with code 0 also
    // reports "0", but its receipt members are "(null)" because nothing was bought.
    const std::vector<Case> cases = {
        {"purchase", "purchase", Store::ReceiptState::Valid, Store::RefreshAnswer::Renew, "0", true},
        {"cancel", "cancel", Store::ReceiptState::Valid, Store::RefreshAnswer::Renew, "1", false},
        {"failed, code 0", "fail 0", Store::ReceiptState::Valid, Store::RefreshAnswer::Renew, "0", false},
        {"restored", "restore", Store::ReceiptState::Valid, Store::RefreshAnswer::Renew, "0", true},
        {"no receipt location", "purchase", Store::ReceiptState::NoLocation, Store::RefreshAnswer::Renew, "2",
         false},
        {"corrupt, renewed", "purchase", Store::ReceiptState::Corrupt, Store::RefreshAnswer::Renew, "0",
         true},
        {"corrupt, stale", "purchase", Store::ReceiptState::Corrupt, Store::RefreshAnswer::Stale, "3", false},
        {"missing, refresh fails", "purchase", Store::ReceiptState::Missing, Store::RefreshAnswer::Fail, "3",
         false},
        {"stalled", "stall", Store::ReceiptState::Valid, Store::RefreshAnswer::Renew, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome is queued before the command, so it is there when the payment reaches the
        // store.
        store().queueOutcome(*platform::StoreOutcome::parse(c.outcome));
        store().setRefreshAnswer(c.refresh);
        command();
        // The receipt's state takes effect once the payment went out, before the store answers.
        store().setReceiptState(c.receipt);
        answer(kChargeStartUrl, "{}");
        ASSERT_EQ(isOpen(kReportUrl), c.settlement.has_value());
        if (!c.settlement) {
            EXPECT_FALSE(game->connected());
            // Settles the stalled payment as a cancel, which brings the report that was held back;
            // its answer then empties the queue.
            store().settlePending(platform::StoreOutcome::cancel());
            run();
            answer(kReportUrl, answerJson("0", "2"));
            continue;
        }
        const json report = reportOf(lastBodyTo(kReportUrl));
        EXPECT_EQ(report["settlement_status"], *c.settlement);
        EXPECT_EQ(report["receipt_kind"], "1");
        // Only settlement "0" carries a receipt object. The other values send an empty string in
        // its place.
        EXPECT_EQ(report["receipt"].is_object(), *c.settlement == "0");
        if (report["receipt"].is_object()) {
            EXPECT_EQ(report["receipt"]["ProductIdentifier"], c.entry ? kDia100 : "(null)");
        } else {
            EXPECT_EQ(report["receipt"], "");
        }
        // The receipt's state outlives the round, and the next command should start from a valid
        // one.
        store().setReceiptState(Store::ReceiptState::Valid);
        answer(kReportUrl, answerJson("0", "2"));
        EXPECT_TRUE(store().transactions().empty());
    }
}

// A batch that holds a purchased transaction and a purchasing one reports nothing; the purchased one waits
// for a later batch.
TEST_F(ReceiptFileReportTest, ABatchWithAPurchasingTransactionReportsNothing) {
    // The first payment stays in the purchasing state and sends no report, so the single report
    // counted below belongs to the second payment.
    store().queueOutcome(platform::StoreOutcome::stall());
    purchaseUpToTheReport();
    store().queueOutcome(platform::StoreOutcome::purchase());
    store().addPayment({kDia100, 1});
    run();
    EXPECT_EQ(sentTo(kReportUrl), 1u);
    const std::size_t reports = sentTo(kReportUrl);
    answer(kReportUrl, answerJson("0", "1"));
    // Delivers the stalled transaction once more. It is still purchasing, so the number of reports
    // must not grow.
    store().deliverUnfinished();
    run();
    EXPECT_EQ(sentTo(kReportUrl), reports);
    EXPECT_FALSE(game->connected());
}

// The answers of the game site to the report, outside and inside leftover mode.
struct AnswerCase {
    const char* name;
    std::string status;
    std::string result;
    std::string callBack;
    // False means that the transaction stays in the queue and the report is sent again.
    bool finished;
    // Whether the answer counts as a success and sends one ad conversion.
    bool events;
    std::string alert;  // "" for none
    std::string page;   // in the web view afterwards, outside leftover mode
};

class ReportAnswerTest : public PurchaseFixture, public ::testing::WithParamInterface<AnswerCase> {
  protected:
    ReportAnswerTest() { showStartPage(); }
};

TEST_P(ReportAnswerTest, EndsAsTheAnswerSays) {
    const AnswerCase& c = GetParam();
    // Both rounds share one store and one set of fakes, so the counts are taken anew at the start
    // of each round.
    for (const bool leftover : {false, true}) {
        SCOPED_TRACE(leftover ? "leftover" : "command");
        const std::size_t alertsBefore = alerts().alerts().size();
        const std::size_t conversions = fakes.app().adConversion().events().size();
        if (leftover) {
            // A transaction an earlier run left: the next run's screen reports it by itself.
            store().queueOutcome(platform::StoreOutcome::stall());
            purchaseUpToTheReport();
            // The old screen has to go before the payment settles, or it would report the purchase
            // itself and nothing would be left over for the next screen.
            window.reset();
            store().restart();
            store().settlePending(platform::StoreOutcome::purchase());
            showStartPage();
            EXPECT_TRUE(overlay.isShowing());
        } else {
            purchaseUpToTheReport();
        }
        ASSERT_TRUE(isOpen(kReportUrl));
        const std::size_t sent = sentTo(kReportUrl);
        answer(kReportUrl, answerJson(c.status, c.result, c.callBack));
        EXPECT_EQ(store().transactions().empty(), c.finished);
        EXPECT_EQ(fakes.app().adConversion().events().size(), conversions + (c.events ? 1 : 0));
        if (!c.finished) {
            EXPECT_EQ(sentTo(kReportUrl), sent + 1) << "sent again";
            EXPECT_TRUE(overlay.isShowing());
            // Finishes the transaction that the row left open, so that the second round starts
            // with an empty queue.
            answer(kReportUrl, answerJson("0", "2"));
            continue;
        }
        EXPECT_FALSE(overlay.isShowing());
        EXPECT_EQ(actionType(), "4");
        // A success that is silent after a command gets the leftover message in leftover mode.
        // Result "1" thus shows nothing in the first round and kLeftoverMessage in the second,
        // result "2" stays silent in both, and result "3" shows kFailedMessage in both.
        const bool notice = leftover && c.alert.empty() && c.events;
        const std::string expectedAlert = notice ? kLeftoverMessage : c.alert;
        if (expectedAlert.empty()) {
            EXPECT_EQ(alerts().alerts().size(), alertsBefore);
        } else {
            EXPECT_EQ(alertMessages().back(), expectedAlert);
        }
        if (!leftover && !c.page.empty()) {
            EXPECT_EQ(web().decisions().back().url, c.page);
        }
    }
}

// Status "2" is a failure even with result "1", so the status outranks the result. Without a call
// back the player lands on the start page. The last two rows name no page because an unfinished
// report isn't checked for one.
const AnswerCase kAnswerCases[] = {
    {"result 1", "0", "1", "http%3A%2F%2Fsite.example%2Fcharge%2Fcomplete", true, true, "",
     "http://site.example/charge/complete"},
    {"result 5 without call back", "0", "5", "", true, true, "", kStartPage},
    {"result 2", "0", "2", "http%3A%2F%2Fsite.example%2Fshop%2Ftop", true, false, "",
     "http://site.example/shop/top"},
    {"result 3", "0", "3", "http%3A%2F%2Fsite.example%2Fshop%2Ftop", true, false, kFailedMessage,
     "http://site.example/shop/top"},
    {"status 2", "2", "1", "", true, false, kFailedMessage, kStartPage},
    {"result 4", "0", "4", "", false, false, "", ""},
    {"no result", "0", "", "", false, false, "", ""},
};
// GoogleTest accepts only letters, digits and underscores in these names, and the row names
// contain blanks, so they are converted first.
INSTANTIATE_TEST_SUITE_P(Table, ReportAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return game_test::testName(info.param.name); });

TEST_F(ReceiptFileReportTest, StatusThreeRefreshesTheReceiptThenSendsTheTransactionReceiptReport) {
    purchaseUpToTheReport();
    answer(kReportUrl, answerJson("3", "0"));
    ASSERT_EQ(alertMessages().back(), kUpdateMessage);
    // The first "3" only raises the alert. The second report waits until the player has tapped its
    // button.
    EXPECT_EQ(sentTo(kReportUrl), 1u);
    ASSERT_TRUE(alerts().tapFrontButton(0));
    run();
    ASSERT_EQ(sentTo(kReportUrl), 2u);
    EXPECT_EQ(reports().back()["receipt_kind"], "1");
    answer(kReportUrl, answerJson("3", "0"));
    ASSERT_EQ(sentTo(kReportUrl), 3u);
    // The second "3" changes the form: this report has the call_back_type and app_store_error_code
    // members of the transaction-receipt report.
    EXPECT_EQ(reports().back()["call_back_type"], "1");
    EXPECT_EQ(reports().back()["app_store_error_code"], "0");
    // The "3" answers count against the one limit of five sends: the fifth unanswered send brings the
    // notice, and the transaction is not finished unreported.
    answer(kReportUrl, answerJson("3", "0"));
    answer(kReportUrl, answerJson("3", "0"));
    answer(kReportUrl, answerJson("3", "0"));
    // Five sends had five answers of "3": the first led to the refresh, the next three to another
    // send each, and the fifth to the notice.
    EXPECT_EQ(sentTo(kReportUrl), 5u);
    EXPECT_TRUE(isOpen(kNoticeUrl));
    EXPECT_EQ(store().transactions().size(), 1u);
}

// A report address in the record that is not the game site's own never gets the report.
TEST_F(ReceiptFileReportTest, AStoredReportAddressOffTheSiteGetsNoReport) {
    // Stops with the history still open, so the record can be changed between the command's own
    // check of the address and the moment the report needs it.
    command();
    const auto rows = records().selectWhere("UserInfo", std::nullopt);
    rows->front()->setValueForKey(std::string("http%3A%2F%2Fevil.example%2Fsteal"), "e_payment_callback_url");
    records().save();
    answer(kChargeStartUrl, "{}");
    for (const auto& sent : loader().requests())
        EXPECT_EQ(sent.request.url.find("evil.example"), std::string::npos);
    // With no address to report to, the notice goes out at once instead of after five sends, and
    // the transaction stays for later.
    EXPECT_TRUE(isOpen(kNoticeUrl));
    EXPECT_EQ(store().transactions().size(), 1u);
}

// The transaction-receipt report (systems below 7).
class TransactionReceiptReportTest : public PurchaseFixture {
  protected:
    // The system version is fixed before the screen exists, and it alone selects the other form of
    // report.
    TransactionReceiptReportTest() : PurchaseFixture(withSystem("6.1.3")) { showStartPage(); }
};

TEST_F(TransactionReceiptReportTest, TheReportCarriesTheTransactionsOwnReceipt) {
    purchaseUpToTheReport();
    const auto transaction = store().transactions().at(0);
    ASSERT_TRUE(transaction->transactionReceipt);
    // The receipt is Base64 inside the JSON, which is itself encoded for the body. reportOf undoes
    // only the outer layer, so the inner "+" still has to be written as "_" here.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(transaction->transactionReceipt->data()),
                                     transaction->transactionReceipt->size());
    std::string receipt = encoded;
    g_free(encoded);
    for (char& c : receipt)
        c = c == '+' ? '_' : c;
    const std::string expected = R"({"settlement_status":"0","sns_id":"12345678","app_id":"17",)"
                                 R"("u_charge_info_id":"c-1","app_store_error_code":"0","receipt":")" +
                                 receipt + R"(","call_back_type":"1"})";
    EXPECT_EQ(reportOf(lastBodyTo(kReportUrl)).dump(), json::parse(expected).dump());
    EXPECT_EQ(responseType(), "0");
}

TEST_F(TransactionReceiptReportTest, FailuresReportTheirErrorCodes) {
    struct Case {
        int code;
        const char* settlement;
        const char* errorCode;
        const char* responseType;
    };
    // Code 2 is the player's cancel: settlement "1" and error code "0". The other codes settle as
    // "2" and are renumbered, 0 to "1" and 1 to "2", while 3 and 4 keep their number. The unknown
    // code 9 becomes "5". Codes 0 and 9 share response type "5" and differ only in the error code.
    const Case cases[] = {{0, "2", "1", "5"}, {1, "2", "2", "2"}, {2, "1", "0", "1"},
                          {3, "2", "3", "3"}, {4, "2", "4", "4"}, {9, "2", "5", "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        store().queueOutcome(platform::StoreOutcome::fail(c.code));
        purchaseUpToTheReport();
        const json report = reportOf(lastBodyTo(kReportUrl));
        EXPECT_EQ(report["settlement_status"], c.settlement);
        EXPECT_EQ(report["app_store_error_code"], c.errorCode);
        EXPECT_EQ(report["receipt"], "");
        EXPECT_EQ(responseType(), c.responseType);
        answer(kReportUrl, answerJson("0", "2"));
    }
}

TEST_F(TransactionReceiptReportTest, ARestoredOrDeferredTransactionIsNeitherReportedNorFinished) {
    store().queueOutcome(platform::StoreOutcome::restore());
    purchaseUpToTheReport();
    // The receipt-file report treats this differently: there a restored transaction is reported
    // with settlement "0".
    EXPECT_FALSE(isOpen(kReportUrl));
    EXPECT_EQ(responseType(), "6");
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_FALSE(game->connected());
    EXPECT_EQ(store().transactions().size(), 1u);
}

// Two purchases in one batch are reported one after the other, each finished by its own answer.
TEST_F(TransactionReceiptReportTest, ReportsOfOneBatchGoOutOneAtATime) {
    // The default outcome, not a queued one, since both payments have to stall.
    store().setDefaultOutcome(platform::StoreOutcome::stall());
    purchaseUpToTheReport();
    store().addPayment({kDia900, 1});
    run();
    window.reset();
    // One call for each of the two stalled payments, made while no screen is there to see them, so
    // the next screen gets both at once.
    store().settlePending(platform::StoreOutcome::purchase());
    store().settlePending(platform::StoreOutcome::purchase());
    store().restart();
    showStartPage();
    ASSERT_EQ(sentTo(kReportUrl), 1u);
    // Kept to show below that the first answer finished this transaction and left the other one.
    const auto first = store().transactions().at(0)->transactionIdentifier;
    answer(kReportUrl, answerJson("0", "1"));
    ASSERT_EQ(sentTo(kReportUrl), 2u);
    EXPECT_EQ(store().transactions().size(), 1u);
    EXPECT_NE(store().transactions().at(0)->transactionIdentifier, first);
    answer(kReportUrl, answerJson("0", "1"));
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_EQ(alertMessages().back(), kLeftoverMessage);
}

}  // namespace
}  // namespace purchase_test
