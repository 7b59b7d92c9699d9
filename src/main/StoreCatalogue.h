#pragma once

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "platform/ProductRequestFactory.h"

// What the simulated store sells in the desktop app and the driver: the app's eleven products at their
// built-in prices in yen, under the names the store shows.
namespace entry {

inline std::vector<platform::StoreProduct> storeCatalogue() {
    std::vector<platform::StoreProduct> products;
    for (const auto& product : BuildSettings::kPurchaseProducts)
        products.push_back({product.productId, product.price, "ja_JP", product.name});
    return products;
}

}  // namespace entry
