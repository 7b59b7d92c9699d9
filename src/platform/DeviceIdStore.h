#pragma once

#include <optional>
#include <string>

namespace platform {

// A stable identifier per domain and key pair, kept device-wide (it survives a reinstall of the app).
class DeviceIdStore {
  public:
    virtual ~DeviceIdStore() = default;
    // The same text on every call for the pair; none when the store fails.
    virtual std::optional<std::string> identifierFor(const std::string& domain, const std::string& key) = 0;
};

}  // namespace platform
