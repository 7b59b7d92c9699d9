// Purchases from the shop page of the game site through the driver's store: the command, the charge-start
// history, the payment, the report with its receipt, the answer and the events, against the operator
// server's purchase routes.

#include <string>
#include <vector>

#include "e2e/support/GameScreenFixture.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr const char* kDia100 = "jp.quarlo.dia100";
constexpr const char* kLeftoverMessage = "ダウンロードできていなかったアイテムをダウンロードしました。";
constexpr const char* kFinalMessage = "タスクを終了して、もう一度アプリを起動してください。";

class PurchaseTest : public GameScreenFixture {
  protected:
    // Opens the shop and taps the button of the first product (100 diamonds); the events until then go.
    void buyTheFirstProduct() {
        navigate(site() + "/shop/top");
        navigate(linkContaining("http://tavrine/chargeRequest"));
    }
    json store() {
        const json answer = driver().command("store");
        EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
        return answer.value("store", json::object());
    }
    void storeSetting(const std::string& setting) {
        const json answer = driver().command("store " + setting);
        ASSERT_TRUE(answer.value("ok", false)) << setting << ": " << answer.dump();
    }
    json ledger() { return server().purchaseLedger(); }
    std::vector<json> reports() {
        std::vector<json> out;
        for (const auto& request : requestsTo("/charge/callback"))
            out.push_back(request.value("sendData", json::object()));
        return out;
    }
    // A second launch on the same phone: a known player goes from the notes straight to the game screen.
    void relaunchIntoTheGame(const std::vector<std::string>& arguments = {}) {
        startDriver(arguments);
        const json touch = driver().command("tap tag:1");
        ASSERT_TRUE(touch.value("ok", false)) << touch.dump();
        ASSERT_EQ(Answers::frontScreen(driver().command("tree")), "TavrineViewController");
    }
    std::vector<std::string> alertMessages(const json& events) {
        std::vector<std::string> messages;
        for (const auto& alert : Answers::events(events, "alert", "action", "show"))
            messages.push_back(alert.value("message", ""));
        return messages;
    }
};

TEST_F(PurchaseTest, APurchaseFromTheShopPageIsReportedCreditedAndFinished) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    buyTheFirstProduct();
    const json events = driver().command("events");

    const auto histories = requestsTo("/ios_app/charge_start_history");
    ASSERT_EQ(histories.size(), 1u);
    const json history = histories[0].value("sendData", json::object());
    EXPECT_EQ(history.value("app_id", ""), "17");
    EXPECT_EQ(history.value("app_version", ""), "1.1.0");
    const std::string chargeId = history.value("u_charge_info_id", "");
    ASSERT_FALSE(chargeId.empty());

    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("settlement_status", ""), "0");
    EXPECT_EQ(sent[0].value("u_charge_info_id", ""), chargeId);
    EXPECT_EQ(sent[0].value("receipt_kind", ""), "1");
    const json receipt = sent[0].value("receipt", json::object());
    EXPECT_EQ(receipt.value("ProductIdentifier", ""), kDia100);
    EXPECT_EQ(receipt.value("BundleIdentifier", ""), "app.quarlo.crystalcourt");
    EXPECT_EQ(receipt.value("Quantity", ""), "1");

    const json state = store();
    EXPECT_TRUE(state["transactions"].empty()) << state.dump();
    ASSERT_EQ(state["finished"].size(), 1u);
    EXPECT_EQ(state["finished"][0].value("identifier", ""), receipt.value("TransactionIdentifier", ""));
    EXPECT_EQ(ledger()["credited"], json::array({chargeId}));
    EXPECT_EQ(queryValue(gameUrl(), "u_charge_info_id"), chargeId) << gameUrl();
    EXPECT_NE(gameUrl().find("/charge/complete"), std::string::npos);
    EXPECT_TRUE(alertMessages(events).empty()) << events.dump();

    const auto revenue = Answers::events(events, "tracking", "event", "purchaseRevenue");
    ASSERT_EQ(revenue.size(), 1u) << events.dump();
    EXPECT_EQ(revenue[0].value("product", ""), kDia100);
    EXPECT_EQ(revenue[0].value("revenue", 0.0), 120.0);
    EXPECT_EQ(revenue[0].value("currency", ""), "JPY");
    EXPECT_FALSE(revenue[0].dump().find("r1x7qa") != std::string::npos) << "no token in the log";
    const auto conversions = Answers::events(events, "tracking", "actionCode", "appquarlotavri1");
    EXPECT_EQ(conversions.size(), 1u) << events.dump();
    const auto finishes = Answers::events(events, "store", "call", "finishTransaction");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_TRUE(finishes[0].value("finished", false));
}

TEST_F(PurchaseTest, ACancelledPurchaseIsReportedAsCancelledAndEndsOnTheShop) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    storeSetting("next cancel");
    buyTheFirstProduct();
    const json events = driver().command("events");
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("settlement_status", ""), "1");
    EXPECT_EQ(sent[0].value("receipt", "x"), "");
    EXPECT_TRUE(store()["transactions"].empty());
    EXPECT_TRUE(ledger()["credited"].empty());
    EXPECT_TRUE(Answers::events(events, "tracking", "event", "purchaseRevenue").empty());
    EXPECT_NE(gameUrl().find("/shop/top"), std::string::npos) << gameUrl();
}

// Each request of a purchase failing in turn: the purchase still reaches the server once, or ends with
// its alert, and is never finished unreported.
TEST_F(PurchaseTest, AFailureOnEachRequestEndsAsItShould) {
    ASSERT_NO_FATAL_FAILURE(startGame(
        {}, {"--fault", "ios_app/charge_start_history=refuse", "--report-answers", "status:3,refuse,empty"}));
    buyTheFirstProduct();
    json events = driver().command("events");
    // The refused history still queued the payment. The first report's status "3" brings the refresh
    // alert, whose button refreshes the receipt and sends the report again, and again after a refused
    // connection and an empty answer.
    EXPECT_EQ(reports().size(), 1u);
    ASSERT_EQ(alertMessages(events),
              std::vector<std::string>{"決済中にエラーが発生しました。\n決済情報を更新します。"});
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_EQ(reports().size(), 4u);
    EXPECT_EQ(Answers::events(driver().command("events"), "store", "call", "receiptRefreshRequest").size(),
              1u);
    EXPECT_TRUE(store()["transactions"].empty());
    EXPECT_EQ(ledger()["credited"].size(), 1u);

    // A store that cannot answer the look-up ends the next purchase with the error alert; nothing is paid.
    storeSetting("products fail");
    buyTheFirstProduct();
    events = driver().command("events");
    EXPECT_EQ(alertMessages(events), std::vector<std::string>{"購入が許可されていません。"});
    EXPECT_EQ(store().value("serial", 0), 1);
}

// Reports that never get through end in the max-retry notice; notices that never get through leave the
// purchase unfinished, and the next launch reports it again in leftover mode.
TEST_F(PurchaseTest, APurchaseNoSendGotThroughIsReportedAtTheNextLaunch) {
    ASSERT_NO_FATAL_FAILURE(
        startGame({}, {"--report-answers", "empty,empty,empty,empty,empty", "--notice-answers",
                       "status:1,status:1,status:1,status:1,status:1"}));
    buyTheFirstProduct();
    const json events = driver().command("events");
    EXPECT_EQ(reports().size(), 5u);
    EXPECT_EQ(requestsTo("/charge/max_retry_notify").size(), 5u);
    EXPECT_EQ(alertMessages(events), std::vector<std::string>{kFinalMessage});
    ASSERT_EQ(store()["transactions"].size(), 1u);
    EXPECT_TRUE(ledger()["credited"].empty());
    quitDriver();

    ASSERT_NO_FATAL_FAILURE(relaunchIntoTheGame());
    const json next = driver().command("events");
    EXPECT_EQ(reports().size(), 6u);
    EXPECT_EQ(alertMessages(next).back(), kLeftoverMessage);
    EXPECT_TRUE(store()["transactions"].empty());
    EXPECT_EQ(ledger()["credited"].size(), 1u);
}

// A payment the store had not settled when the app ended is settled before the next launch, and that
// launch reports it by itself.
TEST_F(PurchaseTest, ALeftoverTransactionFromTheLastRunIsReportedAtTheNextLaunch) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    storeSetting("next stall");
    buyTheFirstProduct();
    EXPECT_TRUE(reports().empty());
    quitDriver();

    ASSERT_NO_FATAL_FAILURE(relaunchIntoTheGame({"--store", "settle purchase"}));
    const json events = driver().command("events");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].value("settlement_status", ""), "0");
    EXPECT_EQ(alertMessages(events).back(), kLeftoverMessage);
    EXPECT_TRUE(store()["transactions"].empty());
    EXPECT_EQ(ledger()["credited"].size(), 1u);
}

}  // namespace
}  // namespace e2e
