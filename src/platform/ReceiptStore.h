#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the application's receipt file lies.
class ReceiptStore {
  public:
    virtual ~ReceiptStore() = default;
    // The path of the receipt file, which may not exist yet; none when the application has no receipt
    // location.
    virtual std::optional<std::string> appStoreReceiptPath() const = 0;
};

}  // namespace platform
