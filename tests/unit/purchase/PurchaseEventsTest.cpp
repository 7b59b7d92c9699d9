/*
 * Checks which analytics events leave the app when a purchase, the tutorial or an account transfer
 * succeeds. A purchase is driven to its report, and the game site's answer then triggers an ad
 * conversion and, through a price look-up, a revenue event. The fake services collect events over
 * the whole test, so the checks look at the last event or at the growth of the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "unit/purchase/PurchaseFixture.h"

namespace purchase_test {
namespace {

class PurchaseEventsTest : public PurchaseFixture {
  protected:
    PurchaseEventsTest() {
        // Set before the screen is shown; the revenue events carry this id as "VID".
        fakes.deviceIdStore().setIdentifier("DEVICE-1");
        showStartPage();
    }

    // A purchase of the product that the game site answers with the result.
    void buy(const std::string& product, const std::string& result = "5") {
        purchaseUpToTheReport(purchaseJson(product));
        answer(kReportUrl, R"({"status":"0","result":")" + result + R"(","call_back":""})");
    }
    const std::vector<platform::InstallAttributionEvent>& revenueEvents() {
        return fakes.app().installAttribution().events();
    }
};

TEST_F(PurchaseEventsTest, ASuccessfulPurchaseSendsTheProductsConversionAndRevenue) {
    struct Case {
        const char* name;
        std::vector<platform::StoreProduct> catalogue;  // what the store answers the price look-up with
        std::optional<double> revenue;
    };
    // The price is rounded to a whole number, 1079.5 to 1080. A product the store doesn't know
    // still gets its 1080 without a store price. A price that can't be read as a number doesn't
    // stop the event: it goes out with no revenue and an empty currency.
    const std::vector<Case> cases = {
        {"store price", {{kDia900, "1080", "ja_JP", "900"}}, 1080},
        {"store price with a fraction", {{kDia900, "1079.5", "ja_JP", "900"}}, 1080},
        {"unknown to the store", {}, 1080},
        {"digits of another script", {{kDia900, "1080", "ar_EG", "900"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier round may have emptied the catalogue, and a product the store doesn't sell
        // would end the purchase before its report.
        store().setProducts({{kDia900, "1080", "ja_JP", "900"}});
        const std::size_t before = revenueEvents().size();
        purchaseUpToTheReport(purchaseJson(kDia900));
        // Swapped while the report is open, so the purchase itself used the normal catalogue and
        // only the price look-up sees the case's one.
        store().setProducts(c.catalogue);
        answer(kReportUrl, R"({"status":"0","result":"5","call_back":""})");
        ASSERT_EQ(revenueEvents().size(), before + 1);
        const auto& event = revenueEvents().back();
        EXPECT_EQ(event.eventToken, BuildSettings::kPurchaseProducts[2].revenueEventToken);
        EXPECT_EQ(event.revenue, c.revenue);
        EXPECT_EQ(event.currency, c.revenue ? "JPY" : "");
        EXPECT_EQ(event.callbackParameters, (std::map<std::string, std::string>{{"VID", "DEVICE-1"}}));
        const auto& conversion = fakes.app().adConversion().events().back();
        EXPECT_EQ(conversion.accessCode, BuildSettings::kAdConversionAccessCode);
        EXPECT_EQ(conversion.actionCode, "appquarlotavri3");
        EXPECT_EQ(conversion.memberId, "12345678");
    }
    // Every look-up goes through the one price object of the screen.
    EXPECT_EQ(game->purchase().productsRequest.use_count(), 1);
}

TEST_F(PurchaseEventsTest, OnlyResultsOneAndFiveOfATableProductSendEvents) {
    buy(kDia100, "2");
    EXPECT_TRUE(revenueEvents().empty());
    EXPECT_TRUE(fakes.app().adConversion().events().empty());
    // The store has to sell the product, so that the purchase gets as far as its report and only
    // its absence from the product table holds the events back.
    store().setProducts({{"jp.quarlo.other", "100", "ja_JP", "other"}});
    buy("jp.quarlo.other", "1");
    EXPECT_TRUE(revenueEvents().empty());
    EXPECT_TRUE(fakes.app().adConversion().events().empty());
}

// The price answer goes to the product of its moment, which a new command may have changed meanwhile.
TEST_F(PurchaseEventsTest, TheRevenueGoesToTheProductOfTheMomentTheAnswerCame) {
    buy(kDia100, "1");
    ASSERT_EQ(revenueEvents().back().revenue, 120);
    command(purchaseJson(kDia900, "c-2"));
    // Plays a late answer by hand. It prices kDia100 at 120, but the current product is now
    // kDia900, so the event takes that product's token and 1080.
    game->reportRevenueForPrices({{kDia100, "120"}});
    EXPECT_EQ(revenueEvents().back().eventToken, BuildSettings::kPurchaseProducts[2].revenueEventToken);
    EXPECT_EQ(revenueEvents().back().revenue, 1080);
}

// Neither event belongs to a product, so the revenue stays unset rather than zero.
TEST_F(PurchaseEventsTest, TheTutorialAndATransferSendTheirEventsWithoutRevenue) {
    commitPage(std::string(kSite) + "/tutorial/story_start");
    ASSERT_EQ(revenueEvents().size(), 1u);
    EXPECT_EQ(revenueEvents()[0].eventToken, BuildSettings::kInstallAttributionTutorialEventToken);
    EXPECT_FALSE(revenueEvents()[0].revenue);
    navigate("http://tavrine/transferStartResponse?status=0&call_back=&sns_id=1");
    run();
    ASSERT_EQ(revenueEvents().size(), 2u);
    EXPECT_EQ(revenueEvents()[1].eventToken, BuildSettings::kInstallAttributionInstallEventToken);
    EXPECT_FALSE(revenueEvents()[1].revenue);
}

}  // namespace
}  // namespace purchase_test
