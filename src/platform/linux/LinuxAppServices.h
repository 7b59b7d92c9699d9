#pragma once

#include <memory>

#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/linux/HeadlessAudioTrackFactory.h"
#include "platform/linux/HeadlessMoviePlayerFactory.h"
#include "platform/linux/LinuxAdConversionService.h"
#include "platform/linux/LinuxApplicationHost.h"
#include "platform/linux/LinuxImageDecoder.h"
#include "platform/linux/LinuxInstallAttributionService.h"
#include "platform/linux/LinuxLocalNotificationCenter.h"
#include "platform/linux/LinuxPhotoAlbum.h"
#include "platform/linux/LinuxStore.h"
#include "platform/linux/LinuxTrackingLog.h"

namespace platform {

// The application-level services of the Linux platform without a display: the application host, the
// bundle, silent sound and movies on the loop's clock, the persisted local notifications, the two
// tracking recorders, the image decoding, the photo-album folder and the store.
class LinuxAppServices {
  public:
    LinuxAppServices(
        RunLoop& loop, NotificationCenter& notifications, const Paths& paths,
        LinuxApplicationHost::SchemeHandlers handlers = LinuxApplicationHost::SchemeHandlers::gio());
    LinuxAppServices(const LinuxAppServices&) = delete;
    LinuxAppServices& operator=(const LinuxAppServices&) = delete;

    // Points the services' entries at these objects; the other entries are left as they are.
    void fill(Services& services);

    LinuxApplicationHost& applicationHost() { return *applicationHost_; }
    Bundle& bundle() { return *bundle_; }
    HeadlessAudioTrackFactory& audioTrackFactory() { return *audioTrackFactory_; }
    HeadlessMoviePlayerFactory& moviePlayerFactory() { return *moviePlayerFactory_; }
    LinuxLocalNotificationCenter& localNotificationCenter() { return *localNotificationCenter_; }
    LinuxTrackingLog& trackingLog() { return *trackingLog_; }
    LinuxInstallAttributionService& installAttribution() { return *installAttribution_; }
    LinuxAdConversionService& adConversion() { return *adConversion_; }
    LinuxImageDecoder& imageDecoder() { return *imageDecoder_; }
    LinuxPhotoAlbum& photoAlbum() { return *photoAlbum_; }
    LinuxStore& store() { return *store_; }

  private:
    std::unique_ptr<LinuxApplicationHost> applicationHost_;
    std::unique_ptr<Bundle> bundle_;
    std::unique_ptr<HeadlessAudioTrackFactory> audioTrackFactory_;
    std::unique_ptr<HeadlessMoviePlayerFactory> moviePlayerFactory_;
    std::unique_ptr<LinuxLocalNotificationCenter> localNotificationCenter_;
    std::unique_ptr<LinuxTrackingLog> trackingLog_;
    std::unique_ptr<LinuxInstallAttributionService> installAttribution_;
    std::unique_ptr<LinuxAdConversionService> adConversion_;
    std::unique_ptr<LinuxImageDecoder> imageDecoder_;
    std::unique_ptr<LinuxPhotoAlbum> photoAlbum_;
    std::unique_ptr<LinuxStore> store_;
};

}  // namespace platform
