#pragma once

#include <string>

#include "platform/DeviceProfile.h"

// The command-line options that the desktop app and the headless driver share. Each setter takes the
// program's own options (with platformUrl, siteUrl, device and deviceIdDir) and gives "" or the message
// to print.
namespace entry {

// The device identifier lives outside the data folder, as the phone's keychain outlives a reinstall; by
// default beside it. Two phones that run side by side each name a folder of their own.
template <typename Options>
std::string setDeviceIdDir(Options& options, const std::string& value) {
    if (value.empty())
        return "--device-id-dir must name a folder";
    options.deviceIdDir = value;
    return "";
}

template <typename Options>
std::string setPlatformUrl(Options& options, const std::string& value) {
    if (value.empty() || value.back() != '/')
        return "--platform-url must end with \"/\"";
    options.platformUrl = value;
    return "";
}

template <typename Options>
std::string setSiteUrl(Options& options, const std::string& value) {
    if (value.empty() || value.back() == '/')
        return "--site-url must not be empty or end with \"/\"";
    options.siteUrl = value;
    return "";
}

// The system version and scale survive a later --device: the named profile only brings its screen and
// idiom.
template <typename Options>
std::string setDevice(Options& options, const std::string& value) {
    auto profile = platform::DeviceProfile::named(value);
    if (!profile)
        return "--device must be phone, phone-4in or tablet";
    profile->systemVersion = options.device.systemVersion;
    profile->scale = options.device.scale;
    options.device = *profile;
    return "";
}

template <typename Options>
std::string setSystemVersion(Options& options, const std::string& value) {
    platform::DeviceProfile probe;
    probe.systemVersion = value;
    if (probe.systemVersionValue() <= 0)
        return "--system-version must be a version such as 8.1";
    options.device.systemVersion = value;
    return "";
}

}  // namespace entry
