#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UrlLoader.h"

namespace platform {

// One in-app purchase as the receipt lists it.
struct StoreReceiptPurchase {
    std::uint64_t quantity = 1;
    std::string productIdentifier;
    std::string transactionIdentifier;
    std::string originalTransactionIdentifier;
    // "2014-11-20T10:00:00Z"
    std::string purchaseDate;
    std::string originalPurchaseDate;
    std::uint64_t webOrderLineItemId = 0;
};

// The content of a store receipt: a DER SET of attributes, each a SEQUENCE of the type, a version and an
// OCTET STRING whose content is itself DER. Every in-app purchase is an attribute of its own (type 17)
// holding the SET of that purchase's attributes (types 1701 and on).
struct StoreReceiptContent {
    enum Type : int {
        BundleIdentifier = 2,
        AppVersion = 3,
        OpaqueValue = 4,
        Hash = 5,
        CreationDate = 12,
        InAppPurchase = 17,
        OriginalAppVersion = 19,
        ExpirationDate = 21,
    };
    enum PurchaseType : int {
        Quantity = 1701,
        ProductIdentifier = 1702,
        TransactionIdentifier = 1703,
        PurchaseDate = 1704,
        OriginalTransactionIdentifier = 1705,
        OriginalPurchaseDate = 1706,
        SubscriptionExpirationDate = 1708,
        WebOrderLineItemId = 1711,
        CancellationDate = 1712,
    };

    std::string bundleIdentifier;
    std::string appVersion;
    std::string originalAppVersion;
    Bytes opaqueValue;
    Bytes hash;
    std::string creationDate;
    std::vector<StoreReceiptPurchase> purchases;

    Bytes encode() const;
    // One attribute: SEQUENCE { INTEGER type, INTEGER version, OCTET STRING value }.
    static Bytes attribute(int type, const Bytes& value, int version = 1);
    // The SET of one purchase's attributes.
    static Bytes encodePurchase(const StoreReceiptPurchase& purchase);
    // The receipt's date form of a moment in seconds since the Unix epoch, in UTC.
    static std::string dateText(double epochSeconds);
};

}  // namespace platform
