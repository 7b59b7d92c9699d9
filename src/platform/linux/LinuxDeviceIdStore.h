#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/DeviceIdStore.h"

namespace platform {

// Random UUIDs, one per domain and key, in a device-wide file (0600) that lives outside the app's own
// data, so that it outlives a reinstall as the phone's keychain does. The folder is made 0700 and used
// only while it is the user's own and nobody else may write to it, so that no one can plant an
// identifier. A file that cannot be read as the store's own (garbage, a cut or empty file, JSON of
// another kind, a folder in its place) is set aside as "<file>.corrupt" and the identifier made afresh,
// once; entries of another shape in a file that is otherwise the store's are dropped, the others kept. A
// file that cannot be read at all (no permission) gives none and is left alone.
class LinuxDeviceIdStore : public DeviceIdStore {
  public:
    // DeviceIds.json in the folder.
    explicit LinuxDeviceIdStore(std::string folder);

    // None when the folder cannot be trusted, or the file cannot be read or written.
    std::optional<std::string> identifierFor(const std::string& domain, const std::string& key) override;

    // The "device" folder beside the data root when there is one, else $XDG_DATA_HOME/quarlo-device.
    static std::string defaultFolder(const std::optional<std::string>& dataRoot);
    const std::string& path() const { return path_; }

  private:
    // Makes the folder when it is missing; false when it is not a folder of the user's own that only
    // the user may write to.
    bool trustFolder();
    // The identifiers of the file, an empty set when there is none yet, or none when it cannot be read.
    // A file that is not the store's own is set aside and gives an empty set.
    std::optional<nlohmann::json> load();

    std::string folder_;
    std::string path_;
    bool warned_ = false;
};

}  // namespace platform
