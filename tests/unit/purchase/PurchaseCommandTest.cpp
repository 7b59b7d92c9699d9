/*
 * Sends purchase commands through the page's navigation and checks how far each one gets. An
 * accepted command stores its values in the user record, shows the overlay and opens the
 * charge-start history; the payment follows once that request has ended, well or badly. While
 * another native request is in flight, the payment goes out at once instead. A refused command
 * ends in an alert with the overlay gone and no history request. Tests that loop over cases share
 * one screen and one store, so a round must not leave an open request or a changed store setting
 * to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/FakeProgressOverlay.h"
#include "unit/purchase/PurchaseFixture.h"

namespace purchase_test {
namespace {

constexpr const char* kNotAllowed = "購入が許可されていません。";

class PurchaseCommandTest : public PurchaseFixture {
  protected:
    PurchaseCommandTest() { showStartPage(); }

    // The command's payload, then everything up to the charge-start history: its body, or "" when the
    // purchase ended before it.
    std::string chargeStartBodyFor(const std::string& url) {
        navigate(url);
        run();
        // lastBodyTo searches all requests sent so far, so without the isOpen check a refused
        // command would hand back the body of an earlier case.
        return isOpen(kChargeStartUrl) ? lastBodyTo(kChargeStartUrl) : "";
    }
    // The charge-start history and the report answered, so no native request stays in flight.
    void finishThePurchase() {
        answer(kChargeStartUrl, "{}");
        answer(kReportUrl, R"({"status":"0","result":"1","call_back":""})");
    }
    // A running total over the life of the screen, so a caller compares it before and after a
    // command.
    std::size_t startPageLoads() {
        const auto urls = decidedUrls();
        return static_cast<std::size_t>(std::count(urls.begin(), urls.end(), kStartPage));
    }
};

TEST_F(PurchaseCommandTest, APurchaseGoesFromTheCommandToThePaymentAndIsStored) {
    command();
    EXPECT_EQ(actionType(), "1");
    EXPECT_TRUE(overlay.isShowing());
    EXPECT_EQ(
        lastBodyTo(kChargeStartUrl),
        R"(send_data={"u_charge_info_id":"c-1","sns_id":"12345678","app_id":"17","app_version":"1.1.0"})");
    EXPECT_EQ(stored("e_u_charge_info_id"), "c-1");
    EXPECT_EQ(stored("e_sns_id"), "12345678");
    EXPECT_EQ(stored("e_product_id"), kDia100);
    EXPECT_EQ(stored("e_payment_callback_url"), kCallback);
    // The payment waits for the history: nothing is in the store's queue while that request is
    // open.
    EXPECT_TRUE(store().transactions().empty());
    // The content of the answer plays no part, so an unreadable body queues the payment too.
    answer(kChargeStartUrl, "not even JSON");
    ASSERT_EQ(store().transactions().size(), 1u);
    EXPECT_EQ(store().transactions()[0]->payment.productIdentifier, kDia100);
    EXPECT_TRUE(isOpen(kReportUrl));
}

// The payload as pages write it, and as they must not: "+" kept, "_" for "+", a percent escape, no JSON,
// members missing.
TEST_F(PurchaseCommandTest, ThePayloadIsReadAsTheSiteWritesIt) {
    // The charge id is chosen for its Base64 form. The 21 characters before it fill seven groups
    // of three, so ">>>" is a group of its own and encodes to "Pj4+", which payloadOf writes as
    // "Pj4_". If the text before the id changes length, the "_" may vanish; the assertion below
    // guards against that.
    const std::string json =
        R"({"u_charge_info_id":">>>?","sns_id":"1","product_id":"jp.quarlo.dia100","call_back":")" +
        std::string(kCallback) + R"("})";
    const std::string prefix = "http://tavrine/chargeRequest?send_data=";
    const std::string payload = payloadOf(json);
    ASSERT_NE(payload.find('_'), std::string::npos);
    // Turns payloadOf's replacement back, so that both spellings of the same bytes are tried.
    std::string plus = payload;
    for (char& c : plus)
        c = c == '_' ? '+' : c;
    struct Case {
        std::string name;
        std::string url;
        std::string chargeIdInBody;  // "" when the purchase ends before the charge-start history
    };
    // An empty last member means refusal. The deep nesting is 100000 brackets that are never
    // closed, which has to be turned down like other broken JSON. A payload that merely lacks the
    // charge id is still accepted, and the id goes out as the text "(null)".
    const std::vector<Case> cases = {
        {"underscore", prefix + payload, ">>>?"},
        {"plus", prefix + plus, ">>>?"},
        {"percent escape", prefix + payload.substr(0, 8) + "%3D" + payload.substr(8), ""},
        {"not json", prefix + "bm90IGpzb24=", ""},
        {"bare value", prefix + payloadOf("\"text\""), ""},
        {"deep nesting", prefix + payloadOf("{\"a\":" + std::string(100000, '[')), ""},
        {"no charge id",
         commandFor(R"({"sns_id":"1","product_id":"jp.quarlo.dia100","call_back":")" +
                    std::string(kCallback) + "\"}"),
         "(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t alertsBefore = alerts().alerts().size();
        const std::string body = chargeStartBodyFor(c.url);
        if (c.chargeIdInBody.empty()) {
            EXPECT_EQ(body, "");
            EXPECT_EQ(alertMessages().back(), kNotAllowed);
            EXPECT_FALSE(overlay.isShowing());
        } else {
            EXPECT_NE(body.find("\"u_charge_info_id\":\"" + c.chargeIdInBody + "\""), std::string::npos)
                << body;
            EXPECT_EQ(alerts().alerts().size(), alertsBefore);
            // The next case needs this: with a request still in flight its command would pay
            // without a history, and chargeStartBodyFor would have no new body to find.
            finishThePurchase();
        }
    }
    // The charge id was cleared by the command that lacked it.
    EXPECT_EQ(stored("e_u_charge_info_id"), std::nullopt);
}

// A report may only go to the game site itself; a payload naming any other report address buys nothing
// and leaves the stored purchase as it was.
TEST_F(PurchaseCommandTest, AReportAddressOffTheGameSiteEndsThePurchase) {
    // One good purchase first, so that the record holds kCallback and the loop can show that
    // refused commands don't overwrite it.
    command();
    finishThePurchase();
    // Most entries keep "site.example" somewhere in the text but change the origin: the scheme,
    // the port or the host. In the fifth the name stands before the "@", where it is user
    // information, and the host is evil.example. The last two can't be read as an address at all.
    const std::vector<std::string> foreign = {"https%3A%2F%2Fsite.example%2Fcharge",
                                              "http%3A%2F%2Fsite.example%3A8080%2Fcharge",
                                              "http%3A%2F%2Fsite.example.evil.example%2Fcharge",
                                              "http%3A%2F%2Fevil.example%2F%3Fhttp%3A%2F%2Fsite.example",
                                              "http%3A%2F%2Fsite.example%40evil.example%2Fcharge",
                                              "not a url",
                                              "%zz"};
    for (const auto& callback : foreign) {
        SCOPED_TRACE(callback);
        const std::size_t sent = loader().requestCount();
        command(nlohmann::json{
            {"u_charge_info_id", "c-2"}, {"sns_id", "1"}, {"product_id", kDia100}, {"call_back", callback}}
                    .dump());
        // Not even the charge-start history may go out, so the address has to be checked before
        // the first request.
        EXPECT_EQ(loader().requestCount(), sent);
        EXPECT_EQ(alertMessages().back(), kNotAllowed);
        EXPECT_FALSE(overlay.isShowing());
        EXPECT_EQ(stored("e_payment_callback_url"), kCallback);
        EXPECT_TRUE(store().transactions().empty());
    }
    // The site's own origin in another spelling is the same origin.
    command(nlohmann::json{{"u_charge_info_id", "c-3"},
                           {"sns_id", "1"},
                           {"product_id", kDia100},
                           {"call_back", "HTTP%3A%2F%2FSite.Example%3A80%2Fcharge%2Fcallback"}}
                .dump());
    EXPECT_TRUE(isOpen(kChargeStartUrl));
}

// Each way the store can refuse or fail the product ends the purchase with its alert, the overlay gone
// and nothing bought.
TEST_F(PurchaseCommandTest, StoreRefusalsEndThePurchaseWithTheirAlert) {
    struct Case {
        const char* name;
        std::function<void(platform::fake::FakeStore&)> script;
        std::string json;
        const char* message;
        // Whether the refusal also loads the start page again. Only the ban on payments leaves the
        // page alone.
        bool sitetopAgain;
    };
    const std::vector<Case> cases = {
        {"payments not allowed", [](auto& s) { s.setCanMakePayments(false); }, purchaseJson(),
         "アプリ内課金が制限されています。", false},
        {"invalid product", [](auto&) {}, purchaseJson("jp.quarlo.unknown"), kNotAllowed, true},
        {"empty answer",
         [](auto& s) { s.setProductsAnswer(platform::SimulatedStore::ProductsAnswer::Empty); },
         purchaseJson(), kNotAllowed, true},
        {"failed request",
         [](auto& s) { s.setProductsAnswer(platform::SimulatedStore::ProductsAnswer::Fail); }, purchaseJson(),
         kNotAllowed, true},
        {"no product id", [](auto&) {},
         nlohmann::json{{"u_charge_info_id", "c"}, {"call_back", kCallback}}.dump(), kNotAllowed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake store keeps its settings between rounds, so both are put back before the case's
        // script changes one of them.
        store().setCanMakePayments(true);
        store().setProductsAnswer(platform::SimulatedStore::ProductsAnswer::Normal);
        c.script(store());
        const std::size_t startPages = startPageLoads();
        command(c.json);
        EXPECT_EQ(alertMessages().back(), c.message);
        EXPECT_EQ(alerts().alerts().back().title, "エラー");
        EXPECT_FALSE(overlay.isShowing());
        EXPECT_FALSE(isOpen(kChargeStartUrl));
        EXPECT_EQ(startPageLoads(), startPages + (c.sitetopAgain ? 1 : 0));
        // The action type is set by the command itself, so it reads "1" even when the store then
        // refuses.
        EXPECT_EQ(actionType(), "1");
    }
    EXPECT_TRUE(store().transactions().empty());
}

TEST_F(PurchaseCommandTest, TheChargeStartHistoryQueuesThePaymentWhateverBecomesOfIt) {
    command();
    // A lost connection counts like an answer here: the payment is queued all the same.
    failRequest(kChargeStartUrl);
    EXPECT_EQ(store().transactions().size(), 1u);
    // A product answer while another native request is in flight pays at once, without a history.
    game->setConnected(true);
    const std::size_t histories = sentTo(kChargeStartUrl);
    command(purchaseJson(kDia900, "c-2"));
    EXPECT_EQ(sentTo(kChargeStartUrl), histories);
    // The first transaction has had no answer to its report, so it is still in the queue: 1 + 1 =
    // 2.
    EXPECT_EQ(store().transactions().size(), 2u);
}

// Without a user record row the command's values serve this run only.
TEST_F(PurchaseCommandTest, WithoutAUserRecordTheValuesServeThisRunOnly) {
    // The fixture adds a record row for every test; this one has to remove it before the command
    // runs.
    const auto rows = records().selectWhere("UserInfo", std::nullopt);
    for (const auto& row : rows.value())
        records().deleteRecord(row);
    records().save();
    command();
    // With no row to read, the getter returns the caller's fallback, while the history body below
    // still carries "c-1" from the running screen.
    EXPECT_EQ(game->getUChargeInfoId(std::string("fallback")), "fallback");
    EXPECT_NE(lastBodyTo(kChargeStartUrl).find("\"u_charge_info_id\":\"c-1\""), std::string::npos);
}

// The address is the same both times; only the kind of navigation decides. The overlay is checked
// without a run(), so it has to appear while the navigation is being decided.
TEST_F(PurchaseCommandTest, AFormToTheShopsChargePageBringsTheOverlay) {
    navigate(std::string(kSite) + "/charge/top?x=1", platform::NavigationType::LinkClicked);
    EXPECT_FALSE(overlay.isShowing());
    navigate(std::string(kSite) + "/charge/top?x=1", platform::NavigationType::FormSubmitted);
    EXPECT_TRUE(overlay.isShowing());
    EXPECT_EQ(overlay.style(), (platform::ProgressOverlay::Style{platform::ui::Color::black(),
                                                                 platform::ui::Color::white(), 6}));
}

}  // namespace
}  // namespace purchase_test
