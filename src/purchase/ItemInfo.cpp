/*
 * Starts store requests for product prices and hands each answer to the callback as a dictionary
 * of price texts. A request is owned by the list from its start until it finishes or fails; the
 * answer itself does not remove it. Without a request factory, or when the factory makes no
 * request, the look-up ends silently.
 */
#include "purchase/ItemInfo.h"

#include <algorithm>

#include "platform/NumberFormatter.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"

ItemInfo::~ItemInfo() = default;

void ItemInfo::productsRequestStartForIds(const std::set<std::string>& productIdentifiers) {
    auto* factory = platform::current().productRequestFactory;
    if (!factory)
        return;
    auto request = factory->makeProductsRequest(productIdentifiers, *this);
    if (!request)
        return;
    request->start();
    requests_.push_back(std::move(request));
}

StringDictionary ItemInfo::priceDictionary(const platform::ProductsResponse& response) {
    StringDictionary prices;
    platform::NumberFormatter formatter;
    for (const auto& product : response.products) {
        // One formatter serves all products, so the locale has to be set before each price is
        // written, or a price would take the locale of the product before it.
        formatter.setLocale(product.priceLocale);
        const std::string text = formatter.stringFromNumber(product.price);
        // When an identifier occurs twice, the later non-empty text replaces the earlier one.
        if (!text.empty())
            prices[product.productIdentifier] = text;
    }
    return prices;
}

void ItemInfo::productsRequestDidReceiveResponse(platform::StoreRequest&,
                                                 const platform::ProductsResponse& response) {
    if (didReceiveResponse_) {
        // The callback may replace itself; the call runs on its own copy.
        DidReceiveResponse callback = didReceiveResponse_;
        callback(priceDictionary(response));
    }
}

void ItemInfo::requestDidFinish(platform::StoreRequest& request) {
    retire(request);
}

void ItemInfo::requestDidFailWithError(platform::StoreRequest& request, const platform::StoreError&) {
    retire(request);
}

// The request is still inside its call to this object, so it goes on a later turn.
void ItemInfo::retire(platform::StoreRequest& request) {
    const auto found = std::find_if(requests_.begin(), requests_.end(),
                                    [&request](const auto& entry) { return entry.get() == &request; });
    if (found == requests_.end())
        return;
    // Shared ownership lets the posted closure be copied, which a captured unique_ptr would
    // forbid. The closure does nothing; destroying it releases the request.
    std::shared_ptr<platform::StoreRequest> ended = std::move(*found);
    requests_.erase(found);
    if (auto* loop = platform::current().runLoop)
        loop->post([ended] {});
}
