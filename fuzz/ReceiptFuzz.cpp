// The store-receipt reader: a whole PKCS #7 container, the SET of attributes inside one, or the value of
// one in-app attribute, and the receipt entry text built from what was read.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "purchase/ReceiptEntryText.h"
#include "purchase/ReceiptReader.h"

namespace {

// Whatever the receipt held, the entry text is one JSON object of eight members.
void checkEntryText(const ReceiptDictionary& receipt) {
    const auto product = receipt.inApp && !receipt.inApp->empty()
                             ? receipt.inApp->back().find("ProductIdentifier")
                             : ReceiptEntry::const_iterator();
    std::optional<std::string> productId;
    if (receipt.inApp && !receipt.inApp->empty() && product != receipt.inApp->back().end())
        if (const auto* text = std::get_if<std::string>(&product->second))
            productId = *text;
    const std::string json =
        ReceiptEntryText::build(receipt, ReceiptEntryText::pickEntry(receipt, productId));
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    fuzz::expect(!parsed.is_discarded() && parsed.is_object() && parsed.size() == 8,
                 "the receipt entry text is a JSON object of eight members");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [choice, bytes] = fuzz::choiceAndText(fuzz::bytesOf(data, size), 3);
    if (choice == 2) {
        ReceiptDictionary receipt;
        receipt.inApp = parseInAppReceiptSet(bytes);
        checkEntryText(receipt);
        return 0;
    }
    const auto receipt = choice == 0 ? readReceiptData(bytes) : readReceiptContent(bytes);
    if (receipt)
        checkEntryText(*receipt);
    return 0;
}
