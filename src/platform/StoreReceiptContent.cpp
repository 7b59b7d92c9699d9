/*
 * Encodes a receipt's fields as nested DER. encode builds the outer SET and places each purchase,
 * itself a SET made by encodePurchase, in an attribute of its own.
 */
#include "platform/StoreReceiptContent.h"

#include <cmath>
#include <ctime>

#include "platform/DerWriter.h"

namespace platform {

// The value goes into the OCTET STRING as given, so callers encode it first where the attribute
// calls for DER.
Bytes StoreReceiptContent::attribute(int type, const Bytes& value, int version) {
    return DerWriter::sequence(DerWriter::integer(static_cast<std::uint64_t>(type)) +
                               DerWriter::integer(static_cast<std::uint64_t>(version)) +
                               DerWriter::octetString(value));
}

Bytes StoreReceiptContent::encodePurchase(const StoreReceiptPurchase& purchase) {
    Bytes set;
    set += attribute(Quantity, DerWriter::integer(purchase.quantity));
    set += attribute(ProductIdentifier, DerWriter::utf8String(purchase.productIdentifier));
    set += attribute(TransactionIdentifier, DerWriter::utf8String(purchase.transactionIdentifier));
    set += attribute(PurchaseDate, DerWriter::ia5String(purchase.purchaseDate));
    set += attribute(OriginalTransactionIdentifier,
                     DerWriter::utf8String(purchase.originalTransactionIdentifier));
    set += attribute(OriginalPurchaseDate, DerWriter::ia5String(purchase.originalPurchaseDate));
    // Consumable items carry an empty expiration and cancellation date, as the real store writes them.
    set += attribute(SubscriptionExpirationDate, DerWriter::ia5String(""));
    set += attribute(WebOrderLineItemId, DerWriter::integer(purchase.webOrderLineItemId));
    set += attribute(CancellationDate, DerWriter::ia5String(""));
    return DerWriter::set(set);
}

Bytes StoreReceiptContent::encode() const {
    Bytes set;
    set += attribute(BundleIdentifier, DerWriter::utf8String(bundleIdentifier));
    set += attribute(AppVersion, DerWriter::utf8String(appVersion));
    // The opaque value and the hash are raw bytes, without the inner DER string that the text
    // attributes carry.
    set += attribute(OpaqueValue, opaqueValue);
    set += attribute(Hash, hash);
    set += attribute(CreationDate, DerWriter::ia5String(creationDate));
    for (const auto& purchase : purchases)
        set += attribute(InAppPurchase, encodePurchase(purchase));
    set += attribute(OriginalAppVersion, DerWriter::utf8String(originalAppVersion));
    set += attribute(ExpirationDate, DerWriter::ia5String(""));
    return DerWriter::set(set);
}

std::string StoreReceiptContent::dateText(double epochSeconds) {
    // Rounding down keeps moments before 1970 in the right second: -0.5 becomes -1, 23:59:59 on
    // the last day of 1969, where a plain cast would give 0. 1416477600.9 gives
    // "2014-11-20T10:00:00Z".
    const std::time_t seconds = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace platform
