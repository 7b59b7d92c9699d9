/*
 * Answers identifier lookups from memory and remembers how they were asked. The setters choose the
 * answer for later lookups until changed again. The counter runs over all lookups, failed ones
 * included, while domain and key are those of the latest one.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/DeviceIdStore.h"

namespace platform::fake {

// A device-identifier store that answers one fixed text for every domain and key, or fails.
class FakeDeviceIdStore : public DeviceIdStore {
  public:
    static constexpr const char* kDefaultIdentifier = "8A1C5D2E-3F47-4B69-9E0D-6C7B1A2F3E45";

    std::optional<std::string> identifierFor(const std::string& domain, const std::string& key) override;

    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    void setFailing(bool failing) { failing_ = failing; }
    std::size_t callCount() const { return calls_; }
    const std::string& lastDomain() const { return lastDomain_; }
    const std::string& lastKey() const { return lastKey_; }

  private:
    std::string identifier_ = kDefaultIdentifier;
    // Kept apart from the identifier, so switching failure off brings the same text back.
    bool failing_ = false;
    std::size_t calls_ = 0;
    std::string lastDomain_;
    std::string lastKey_;
};

}  // namespace platform::fake
