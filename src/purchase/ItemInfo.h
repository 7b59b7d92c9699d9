#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/StringDictionary.h"
#include "platform/ProductRequestFactory.h"

// Looks up the store prices of products: each answer gives the callback a dictionary from product
// identifier to the price as the platform's number formatter writes it in the product's price locale
// (no style: a whole number without grouping). A failed look-up gives no call.
class ItemInfo : public platform::ProductsRequestDelegate {
  public:
    using DidReceiveResponse = std::function<void(const StringDictionary& prices)>;

    ItemInfo() = default;
    ~ItemInfo() override;
    ItemInfo(const ItemInfo&) = delete;
    ItemInfo& operator=(const ItemInfo&) = delete;

    const DidReceiveResponse& didReceiveResponse() const { return didReceiveResponse_; }
    void setDidReceiveResponse(DidReceiveResponse callback) { didReceiveResponse_ = std::move(callback); }

    // Starts a product request; several may run at once, and each answer goes to the callback set when it
    // arrives. The requests end with this object.
    void productsRequestStartForIds(const std::set<std::string>& productIdentifiers);
    std::size_t runningRequests() const { return requests_.size(); }

    void productsRequestDidReceiveResponse(platform::StoreRequest& request,
                                           const platform::ProductsResponse& response) override;
    void requestDidFinish(platform::StoreRequest& request) override;
    void requestDidFailWithError(platform::StoreRequest& request, const platform::StoreError& error) override;

    // The price texts of an answer: an empty text is left out.
    static StringDictionary priceDictionary(const platform::ProductsResponse& response);

  private:
    void retire(platform::StoreRequest& request);

    DidReceiveResponse didReceiveResponse_;
    std::vector<std::unique_ptr<platform::StoreRequest>> requests_;
};
