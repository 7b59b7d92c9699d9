#pragma once

#include <optional>
#include <string>

#include "platform/DeviceIdStore.h"

namespace platform {

// Random UUIDs, one per domain and key, in a device-wide file (0600, folder 0700) that lives outside
// the app's own data, so that it outlives a reinstall as the phone's keychain does.
class LinuxDeviceIdStore : public DeviceIdStore {
  public:
    // DeviceIds.json in the folder.
    explicit LinuxDeviceIdStore(std::string folder);

    // None when the file cannot be read or written, or holds something else than the store wrote.
    std::optional<std::string> identifierFor(const std::string& domain, const std::string& key) override;

    // The "device" folder beside the data root when there is one, else $XDG_DATA_HOME/quarlo-device.
    static std::string defaultFolder(const std::optional<std::string>& dataRoot);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace platform
