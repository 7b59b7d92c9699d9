/*
 * Works out the folders, makes and tidies them, then builds the core services and publishes them
 * as one set of plain pointers. This object owns what the pointers refer to, so they hold only
 * while it lives, and the destructor withdraws them.
 */
#include "platform/linux/LinuxPlatform.h"

#include <glib.h>

#include "platform/Files.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/linux/LinuxDeviceIdStore.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlCache.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "platform/linux/LinuxUserDefaults.h"
#include "platform/linux/LinuxWebEngine.h"
#include "platform/linux/SqliteRecordStoreOpener.h"

namespace platform {

Paths LinuxPlatform::pathsFor(const LinuxPlatformOptions& options) {
    const std::string resources =
        options.resourcesDirectory.empty() ? std::string(QUARLO_RESOURCES_DIR) : options.resourcesDirectory;
    // A data root decides every folder by itself. Without one, GLib's user folders are used: a
    // data folder of /home/u/.local/share puts the documents in
    // /home/u/.local/share/quarlo/Documents.
    if (options.dataRoot)
        return Paths::underRoot(*options.dataRoot, resources);
    const std::string data = std::string(g_get_user_data_dir()) + "/quarlo";
    Paths paths;
    paths.documentsDirectory = data + "/Documents";
    paths.cachesDirectory = std::string(g_get_user_cache_dir()) + "/quarlo";
    paths.preferencesDirectory = std::string(g_get_user_config_dir()) + "/quarlo";
    paths.resourcesDirectory = resources;
    paths.picturesDirectory = data + "/Pictures";
    return paths;
}

LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options) {
    services_.paths = pathsFor(options);
    services_.deviceProfile = options.deviceProfile;
    const Paths& paths = services_.paths;
    // The pictures folder is not made here; LinuxPhotoAlbum makes its folder when it saves.
    for (const auto* folder :
         {&paths.documentsDirectory, &paths.cachesDirectory, &paths.preferencesDirectory})
        Files::makeDirectories(*folder, 0700);
    const std::string deviceIdFolder =
        options.deviceIdDirectory.value_or(LinuxDeviceIdStore::defaultFolder(options.dataRoot));
    // What a write cut short by a crash left behind goes before anything reads the folders again.
    for (const std::string& folder : {paths.documentsDirectory, paths.preferencesDirectory,
                                      paths.cachesDirectory + "/downloads", deviceIdFolder})
        Files::removeTemporaries(folder);

    // The loop comes first because the loader, the cookie storage and the user defaults take a
    // reference to it. It is also the first of the owned members, so it is destroyed after them;
    // keep that order when adding a service.
    runLoop_ = std::make_unique<LinuxRunLoop>(options.fastClock);
    urlLoader_ = std::make_unique<LinuxUrlLoader>(*runLoop_, options.maxAnswerBytes);
    cookieStorage_ = std::make_unique<LinuxCookieStorage>(paths.preferencesDirectory, *runLoop_);
    // The jar has to join the session for the loader's requests to send and keep its cookies.
    soup_session_add_feature(urlLoader_->session(), SOUP_SESSION_FEATURE(cookieStorage_->jar()));
    urlCache_ = std::make_unique<LinuxUrlCache>(urlLoader_->session(), paths.cachesDirectory + "/HttpCache");
    userDefaults_ = std::make_unique<LinuxUserDefaults>(paths.preferencesDirectory, *runLoop_);
    recordStoreOpener_ = std::make_unique<SqliteRecordStoreOpener>();
    deviceIdStore_ = std::make_unique<LinuxDeviceIdStore>(deviceIdFolder);
    webEngine_ = std::make_unique<LinuxWebEngine>();

    services_.runLoop = runLoop_.get();
    services_.urlLoader = urlLoader_.get();
    services_.cookieStorage = cookieStorage_.get();
    services_.userDefaults = userDefaults_.get();
    services_.recordStoreOpener = recordStoreOpener_.get();
    services_.deviceIdStore = deviceIdStore_.get();
    services_.urlCache = urlCache_.get();
    services_.webEngine = webEngine_.get();
    services_.alertCenter = &alertCenter_;
    services_.notificationCenter = &notificationCenter_;
    install();
}

LinuxPlatform::~LinuxPlatform() {
    // Each platform makes its own loop, so the loop's address tells whether a later platform has
    // taken over, whose services must stay. This body runs before the members are destroyed, so
    // the pointers are withdrawn while still valid.
    if (current().runLoop == runLoop_.get())
        platform::install(Services{});
}

void LinuxPlatform::install() {
    platform::install(services_);
}

}  // namespace platform
