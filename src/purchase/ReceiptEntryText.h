#pragma once

#include <optional>
#include <string>

#include "common/StringDictionary.h"
#include "purchase/ReceiptReader.h"

// The receipt entry that the receipt-file report sends: the purchase entry of the product being bought
// and eight fields of it and of the receipt as one JSON object text.
class ReceiptEntryText {
  public:
    // The last in-app entry whose "ProductIdentifier" is the product, with its values as texts (numbers in
    // decimal); empty when none matches or there is no product.
    static StringDictionary pickEntry(const ReceiptDictionary& receipt,
                                      const std::optional<std::string>& productId);
    // BundleIdentifier, OriginalPurchaseDate, OriginalTransactionIdentifier, ProductIdentifier,
    // PurchaseDate, Quantity, TransactionIdentifier and Version, in this order.
    static std::string build(const ReceiptDictionary& receipt, const StringDictionary& entry);
    // "2014-11-20T10:00:00Z" as "2014-11-20 10:00:00": every "T" a space, every "Z" and double quote gone.
    static std::string cleanDate(const std::string& date);
};
