#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "platform/ProductRequestFactory.h"

// What the simulated store sells in the desktop app and the driver: the app's eleven products at their
// built-in prices in yen, under the names the store shows.
namespace entry {

inline std::vector<platform::StoreProduct> storeCatalogue() {
    static constexpr const char* kTitles[] = {
        "100ダイヤ",      "500ダイヤ",   "900ダイヤ",   "2000ダイヤ",   "3200ダイヤ",   "5000ダイヤ",
        "はじめてパック", "チケット5枚", "チケット8枚", "チケット16枚", "チケット25枚",
    };
    static_assert(std::size(kTitles) == std::size(BuildSettings::kPurchaseProducts));
    std::vector<platform::StoreProduct> products;
    for (std::size_t i = 0; i < std::size(kTitles); ++i) {
        const auto& product = BuildSettings::kPurchaseProducts[i];
        products.push_back({product.productId, product.price, "ja_JP", kTitles[i]});
    }
    return products;
}

}  // namespace entry
