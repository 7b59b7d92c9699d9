#pragma once

#include <optional>
#include <string>

namespace platform {

enum class DeviceIdiom { Phone, Tablet };

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// The device the app believes it runs on, chosen at start (--device, --system-version).
struct DeviceProfile {
    DeviceIdiom idiom = DeviceIdiom::Phone;
    Size screenSize{320, 480};                  // points, portrait
    std::string systemVersion = "8.1";          // as the platform reports it
    std::string modelIdentifier = "iPhone4,1";  // hardware identifier
    std::optional<std::string> carrierName;     // none without a SIM
    double scale = 2;                           // pixels per point
    std::string timeZone;  // an identifier such as "Asia/Tokyo"; "" is the machine's zone
    static constexpr double kStatusBarHeight = 20;

    // Named profiles of the driver: "phone" (320x480), "phone-4in" (320x568), "tablet" (768x1024).
    static std::optional<DeviceProfile> named(const std::string& name);
    // The system version as a number (7.1 from "7.1.2"), 0 when unreadable.
    double systemVersionValue() const;
};

// The published device-model lookup: hardware identifier to model name.
class DeviceModelLookup {
  public:
    // "iPhone 6" for "iPhone7,2" and so on; "Unknown iOS device" for an identifier it does not know.
    static std::string modelName(const std::string& identifier);
};

}  // namespace platform
