#pragma once

#include <string>

namespace platform {

// Where the app keeps its files. With a data root (the driver's --data-dir) everything lives below it;
// otherwise the XDG folders of the user.
struct Paths {
    std::string documentsDirectory;    // the record store
    std::string cachesDirectory;       // downloaded setting lists ("downloads" below it)
    std::string preferencesDirectory;  // user defaults, cookies, device id, notifications, store queue
    std::string resourcesDirectory;    // the application's resources (read only)
    std::string picturesDirectory;     // the photo album

    // All folders below one root: root/Documents, root/Library/Caches, root/Library/Preferences,
    // root/Pictures; resources stay where they are.
    static Paths underRoot(const std::string& root, const std::string& resources);
};

}  // namespace platform
