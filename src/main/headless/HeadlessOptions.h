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
    // The device identifier's folder; none: "device" beside the data folder.
    std::optional<std::string> deviceIdDir;
    platform::DeviceProfile device;
    bool fastClock = false;
    std::string resourcesDir;
    // How long, in real time, one settle may wait for the app to come to rest (a request in flight holds
    // it); a test of a hung request shortens it.
    double settleSeconds = 20;
    // The largest answer body the loader takes; none: the build's setting. The memory benchmark raises it.
    std::optional<std::size_t> maxAnswerBytes;
    // Settings of the simulated store (StoreCommand), carried out in order before the launch.
    std::vector<std::string> storeSettings;
    // The step of a purchase at which the driver kills itself with SIGKILL, for the crash tests: "payment"
    // (the payment is in the queue), "purchased" (the store hands the purchased transaction over) or
    // "finish" (the app is about to finish a transaction). Empty for none.
    std::string crashAt;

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
