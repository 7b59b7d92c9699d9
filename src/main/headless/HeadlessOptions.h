#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"

namespace headless {

// The driver's command line.
struct HeadlessOptions {
    std::string platformUrl;  // ends with "/"
    std::string siteUrl;      // no trailing "/"
    std::optional<std::string> dataDir;
    platform::DeviceProfile device;
    bool fastClock = false;
    std::string resourcesDir;

    // The build's base URLs and resources, a 320x480 phone, the real clock, the user's own folders.
    static HeadlessOptions defaults();

    struct Parsed;
    // The options of the arguments after the program name.
    static Parsed parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

struct HeadlessOptions::Parsed {
    std::optional<HeadlessOptions> options;  // none with an error or a request for help
    std::string error;
    bool help = false;
};

}  // namespace headless
