#pragma once

#include <optional>
#include <string>

#include "platform/DeviceProfile.h"
#include "platform/fake/FakeRunLoop.h"

namespace platform::fake {

// How a FakePlatform starts: the device it pretends to be, the clock's first instant and where the
// application's resources are.
struct FakePlatformOptions {
    // "" takes the repository's resources folder.
    std::string resourcesDirectory;
    // A phone on system 8.1 in Tokyo: the zone is fixed so that date texts never follow the machine's.
    DeviceProfile device = defaultDevice();
    double startTime = FakeRunLoop::kDefaultStartTime;

    static DeviceProfile defaultDevice() {
        DeviceProfile profile;
        profile.timeZone = "Asia/Tokyo";
        return profile;
    }

    // A named profile of DeviceProfile::named ("phone", "phone-4in", "tablet"); the zone, system version
    // and carrier already chosen stay. An unknown name changes nothing.
    FakePlatformOptions& withDevice(const std::string& name) {
        if (auto named = DeviceProfile::named(name)) {
            named->timeZone = device.timeZone;
            named->systemVersion = device.systemVersion;
            named->carrierName = device.carrierName;
            device = *named;
        }
        return *this;
    }
    FakePlatformOptions& withSystemVersion(std::string version) {
        device.systemVersion = std::move(version);
        return *this;
    }
    FakePlatformOptions& withTimeZone(std::string zone) {
        device.timeZone = std::move(zone);
        return *this;
    }
    FakePlatformOptions& withCarrier(std::optional<std::string> carrier) {
        device.carrierName = std::move(carrier);
        return *this;
    }
    FakePlatformOptions& withStartTime(double epochSeconds) {
        startTime = epochSeconds;
        return *this;
    }
    FakePlatformOptions& withResources(std::string directory) {
        resourcesDirectory = std::move(directory);
        return *this;
    }
};

}  // namespace platform::fake
