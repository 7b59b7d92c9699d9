#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/PaymentQueue.h"

namespace platform {

struct StoreProduct {
    std::string productIdentifier;
    // The price as a decimal text ("120", "0.99"), in the currency of the price locale.
    std::string price;
    // A locale identifier such as "ja_JP".
    std::string priceLocale;
    std::string localizedTitle;

    bool operator==(const StoreProduct&) const = default;
};

struct ProductsResponse {
    std::vector<StoreProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
};

class StoreRequest;

// Every request ends with exactly one of the two calls, on a later turn of the run loop.
class StoreRequestDelegate {
  public:
    virtual ~StoreRequestDelegate() = default;
    virtual void requestDidFinish(StoreRequest& request) = 0;
    virtual void requestDidFailWithError(StoreRequest& request, const StoreError& error) = 0;
};

// A product request's answer comes just before it finishes.
class ProductsRequestDelegate : public StoreRequestDelegate {
  public:
    virtual void productsRequestDidReceiveResponse(StoreRequest& request,
                                                   const ProductsResponse& response) = 0;
};

// A running store request. Destroying it cancels it: its delegate is never called after that.
class StoreRequest {
  public:
    virtual ~StoreRequest() = default;
    virtual void start() = 0;
    virtual void cancel() = 0;
};

// Makes the store's requests: product look-ups and receipt refreshes.
class ProductRequestFactory {
  public:
    virtual ~ProductRequestFactory() = default;
    virtual std::unique_ptr<StoreRequest> makeProductsRequest(const std::set<std::string>& productIdentifiers,
                                                              ProductsRequestDelegate& delegate) = 0;
    // None where the platform offers no receipt refresh (systems below 7).
    virtual std::unique_ptr<StoreRequest> makeReceiptRefreshRequest(StoreRequestDelegate& delegate) = 0;
};

}  // namespace platform
