#pragma once

#include <string>

// The stable identifier of this device that both servers know the player's device by.
class DeviceIdUtil {
  public:
    DeviceIdUtil() = delete;

    // "" when the device-identifier store fails.
    static std::string getDeviceId();
};
