/*
 * Builds the folder paths by joining strings alone; nothing is created or checked on disk, and
 * root should come without a trailing slash.
 */
#include "platform/Paths.h"

namespace platform {

Paths Paths::underRoot(const std::string& root, const std::string& resources) {
    Paths paths;
    paths.documentsDirectory = root + "/Documents";
    paths.cachesDirectory = root + "/Library/Caches";
    paths.preferencesDirectory = root + "/Library/Preferences";
    paths.resourcesDirectory = resources;
    paths.picturesDirectory = root + "/Pictures";
    return paths;
}

}  // namespace platform
