/*
 * Picks the purchase entry of one product out of a parsed receipt and writes it as JSON text.
 * pickEntry turns the entry's values into texts, and build takes that dictionary together with the
 * receipt, cleans dates and product identifier, and leaves quoting to PurchaseJson. A field
 * missing from the entry stays an absent optional all the way, so it is written as absent and not
 * as an empty text.
 */
#include "purchase/ReceiptEntryText.h"

#include <algorithm>

#include "purchase/PurchaseJson.h"

namespace {

std::optional<std::string> valueOf(const StringDictionary& entry, const std::string& key) {
    const auto found = entry.find(key);
    return found == entry.end() ? std::nullopt : std::optional(found->second);
}

std::string textOf(const ReceiptEntryValue& value) {
    // The variant has just two alternatives, so what is no number must be a string and the get
    // below cannot throw.
    if (const auto* number = std::get_if<std::uint64_t>(&value))
        return std::to_string(*number);
    return std::get<std::string>(value);
}

std::optional<std::string> withoutQuotes(std::optional<std::string> text) {
    if (text)
        std::erase(*text, '"');
    return text;
}

std::optional<std::string> cleaned(const std::optional<std::string>& date) {
    return date ? std::optional(ReceiptEntryText::cleanDate(*date)) : std::nullopt;
}

}  // namespace

StringDictionary ReceiptEntryText::pickEntry(const ReceiptDictionary& receipt,
                                             const std::optional<std::string>& productId) {
    StringDictionary picked;
    if (!productId || !receipt.inApp)
        return picked;
    for (const auto& entry : *receipt.inApp) {
        const auto product = entry.find("ProductIdentifier");
        if (product == entry.end() || textOf(product->second) != *productId)
            continue;
        // A later match replaces the earlier one whole. Without the clear, a key that only the
        // earlier entry has, such as "CancelDate", would be mixed into the later purchase.
        picked.clear();
        for (const auto& [key, value] : entry)
            picked[key] = textOf(value);
    }
    return picked;
}

std::string ReceiptEntryText::cleanDate(const std::string& date) {
    std::string out;
    for (const char c : date) {
        if (c == 'T')
            out += ' ';
        else if (c != 'Z' && c != '"')
            out += c;
    }
    return out;
}

std::string ReceiptEntryText::build(const ReceiptDictionary& receipt, const StringDictionary& entry) {
    // Quantity is text by now, so a quantity of 1 is written as "1" in quotes. Only the two dates
    // and the product identifier are cleaned.
    return PurchaseJson::object({
        {"BundleIdentifier", receipt.value("BundleIdentifier")},
        {"OriginalPurchaseDate", cleaned(valueOf(entry, "OriginalPurchaseDate"))},
        {"OriginalTransactionIdentifier", valueOf(entry, "OriginalTransactionIdentifier")},
        {"ProductIdentifier", withoutQuotes(valueOf(entry, "ProductIdentifier"))},
        {"PurchaseDate", cleaned(valueOf(entry, "PurchaseDate"))},
        {"Quantity", valueOf(entry, "Quantity")},
        {"TransactionIdentifier", valueOf(entry, "TransactionIdentifier")},
        {"Version", receipt.value("Version")},
    });
}
