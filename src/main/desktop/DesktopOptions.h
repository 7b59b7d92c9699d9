#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"

namespace desktop {

// The desktop app's command line.
struct DesktopOptions {
    std::string platformUrl;  // ends with "/"
    std::string siteUrl;      // no trailing "/"
    std::optional<std::string> dataDir;
    // The device identifier's folder; none: "device" beside the data folder.
    std::optional<std::string> deviceIdDir;
    platform::DeviceProfile device;
    // Pixels per point of the window when given, also the device's scale, which picks the "@2x" pictures.
    // Without it the window fits the monitor's work area and the device has scale 2, as the phones do.
    std::optional<int> scale;
    std::optional<std::string> pushFile;
    std::optional<std::string> token;  // pairs of hexadecimal digits
    std::optional<std::string> url;    // an address of the app's own scheme that opens it
    std::optional<std::string> screenshotDir;
    bool trace = false;  // the benchmarks' trace of screens and pages on the output
    std::string resourcesDir;

    static constexpr int kMaxScale = 3;

    // The build's base URLs and resources, a 320x480 phone of scale 2, the user's own folders.
    static DesktopOptions defaults();

    struct Parsed;
    // The options of the arguments after the program name.
    static Parsed parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

struct DesktopOptions::Parsed {
    std::optional<DesktopOptions> options;  // none with an error or a request for help
    std::string error;
    bool help = false;
};

}  // namespace desktop
