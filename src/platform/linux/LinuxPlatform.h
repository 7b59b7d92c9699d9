#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BuildSettings.h"
#include "platform/AlertCenter.h"
#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace platform {

class LinuxRunLoop;
class LinuxUrlLoader;
class LinuxCookieStorage;
class LinuxUserDefaults;
class SqliteRecordStoreOpener;
class LinuxDeviceIdStore;
class LinuxUrlCache;
class LinuxWebEngine;

struct LinuxPlatformOptions {
    // Everything below this folder (the driver's --data-dir); none: the user's XDG folders.
    std::optional<std::string> dataRoot;
    // The device identifier's folder; none: LinuxDeviceIdStore::defaultFolder of the data root.
    std::optional<std::string> deviceIdDirectory;
    // "" takes the resources folder of the build.
    std::string resourcesDirectory;
    bool fastClock = false;
    DeviceProfile deviceProfile;
    // The largest answer body the loader takes (the build's setting unless a test or benchmark says).
    std::size_t maxAnswerBytes = BuildSettings::kMaxAnswerBytes;
};

// The real platform without a display: owns one of each core service, wires them together (the cookie
// jar and the HTTP cache join the loader's session) and installs them. Other parts of the platform
// (audio, notifications, the store, web views) are made by their own classes: add them to services()
// and call install() again.
class LinuxPlatform {
  public:
    explicit LinuxPlatform(const LinuxPlatformOptions& options = {});
    // Uninstalls the services when they are still the installed ones.
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    LinuxRunLoop& runLoop() { return *runLoop_; }
    LinuxUrlLoader& urlLoader() { return *urlLoader_; }
    LinuxCookieStorage& cookieStorage() { return *cookieStorage_; }
    LinuxUserDefaults& userDefaults() { return *userDefaults_; }
    SqliteRecordStoreOpener& recordStoreOpener() { return *recordStoreOpener_; }
    LinuxDeviceIdStore& deviceIdStore() { return *deviceIdStore_; }
    LinuxUrlCache& urlCache() { return *urlCache_; }
    LinuxWebEngine& webEngine() { return *webEngine_; }
    AlertCenter& alertCenter() { return alertCenter_; }
    NotificationCenter& notificationCenter() { return notificationCenter_; }
    const Paths& paths() const { return services_.paths; }

    Services& services() { return services_; }
    // Installs services() as they stand (the constructor does this once).
    void install();

    // The folders for the options: below the data root, or in the XDG data, cache and config folders.
    static Paths pathsFor(const LinuxPlatformOptions& options);

  private:
    std::unique_ptr<LinuxRunLoop> runLoop_;
    std::unique_ptr<LinuxUrlLoader> urlLoader_;
    std::unique_ptr<LinuxCookieStorage> cookieStorage_;
    std::unique_ptr<LinuxUrlCache> urlCache_;
    std::unique_ptr<LinuxUserDefaults> userDefaults_;
    std::unique_ptr<SqliteRecordStoreOpener> recordStoreOpener_;
    std::unique_ptr<LinuxDeviceIdStore> deviceIdStore_;
    std::unique_ptr<LinuxWebEngine> webEngine_;
    AlertCenter alertCenter_;
    NotificationCenter notificationCenter_;
    Services services_;
};

}  // namespace platform
