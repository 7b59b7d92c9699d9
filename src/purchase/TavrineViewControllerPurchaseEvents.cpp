// The conversion and revenue events of a purchase the game site has taken.

#include <optional>
#include <string>

#include "BuildSettings.h"
#include "game/TavrineViewController.h"
#include "net/DeviceIdUtil.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/TrackingServices.h"
#include "purchase/ItemInfo.h"

namespace {

constexpr const char* kRevenueCurrency = "JPY";

// Gives null both for a missing product id and for one the table does not list, so callers can
// drop the event with a single test. The pointer leads into the table itself; nothing is copied.
const BuildSettings::PurchaseProduct* productRow(const std::optional<std::string>& productId) {
    if (!productId)
        return nullptr;
    for (const auto& row : BuildSettings::kPurchaseProducts)
        if (*productId == row.productId)
            return &row;
    return nullptr;
}

}  // namespace

void TavrineViewController::setConversionPayment() {
    const auto* row = productRow(purchase_.productId);
    auto* service = platform::current().adConversion;
    if (row && service)
        service->sendEvent(BuildSettings::kAdConversionAccessCode, row->actionCode, purchase_.snsId);
}

// The look-up answers later; its answer goes to the product of that moment.
void TavrineViewController::setRevenuePayment() {
    // The request object is kept in purchase_ so that it outlives this call while the answer is
    // pending, and later purchases use the same one.
    if (!purchase_.productsRequest)
        purchase_.productsRequest = std::make_shared<ItemInfo>();
    // Without a product id no look-up starts; the handler below is attached all the same.
    if (purchase_.productId)
        purchase_.productsRequest->productsRequestStartForIds({*purchase_.productId});
    purchase_.productsRequest->setDidReceiveResponse(
        guarded([this](const StringDictionary& prices) { reportRevenueForPrices(prices); }));
}

void TavrineViewController::reportRevenueForPrices(const StringDictionary& prices) {
    const auto* row = productRow(purchase_.productId);
    if (!row)
        return;
    const auto found = prices.find(row->productId);
    // A price from the look-up wins over the table's own, which stands in when the answer does not
    // list the product.
    setEventRevenue(row->revenueEventToken,
                    platform::Text::leadingDecimal(found != prices.end() ? found->second : row->price));
}

void TavrineViewController::setEventRevenue(const std::string& eventToken, double revenue) {
    platform::InstallAttributionEvent event;
    event.eventToken = eventToken;
    // With an amount of zero or less the event still goes out, but without revenue and currency,
    // so it counts the purchase and claims no sum.
    if (revenue > 0) {
        event.revenue = revenue;
        event.currency = kRevenueCurrency;
    }
    event.callbackParameters["VID"] = DeviceIdUtil::getDeviceId();
    if (auto* service = platform::current().installAttribution)
        service->trackEvent(event);
}
