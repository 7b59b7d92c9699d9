#pragma once

#include <memory>

#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAdConversionService.h"
#include "platform/fake/FakeApplicationHost.h"
#include "platform/fake/FakeAudioTrackFactory.h"
#include "platform/fake/FakeImageDecoder.h"
#include "platform/fake/FakeInstallAttributionService.h"
#include "platform/fake/FakeLocalNotificationCenter.h"
#include "platform/fake/FakeMoviePlayerFactory.h"
#include "platform/fake/FakePhotoAlbum.h"
#include "platform/fake/FakeStore.h"

namespace platform::fake {

// The application-level services of the fake platform: the application host, the bundle (read from the
// real resources folder of the paths), sound, movies, local notifications, the two tracking services, the
// image decoding, the photo album and the store.
class FakeAppServices {
  public:
    FakeAppServices(RunLoop& loop, NotificationCenter& notifications, const Paths& paths);
    FakeAppServices(const FakeAppServices&) = delete;
    FakeAppServices& operator=(const FakeAppServices&) = delete;

    // Points the services' entries at these objects; the other entries are left as they are.
    void fill(Services& services);

    FakeApplicationHost& applicationHost() { return *applicationHost_; }
    Bundle& bundle() { return *bundle_; }
    FakeAudioTrackFactory& audioTrackFactory() { return *audioTrackFactory_; }
    FakeMoviePlayerFactory& moviePlayerFactory() { return *moviePlayerFactory_; }
    FakeLocalNotificationCenter& localNotificationCenter() { return *localNotificationCenter_; }
    FakeInstallAttributionService& installAttribution() { return *installAttribution_; }
    FakeAdConversionService& adConversion() { return *adConversion_; }
    FakeImageDecoder& imageDecoder() { return *imageDecoder_; }
    FakePhotoAlbum& photoAlbum() { return *photoAlbum_; }
    FakeStore& store() { return *store_; }

  private:
    std::unique_ptr<FakeApplicationHost> applicationHost_;
    std::unique_ptr<Bundle> bundle_;
    std::unique_ptr<FakeAudioTrackFactory> audioTrackFactory_;
    std::unique_ptr<FakeMoviePlayerFactory> moviePlayerFactory_;
    std::unique_ptr<FakeLocalNotificationCenter> localNotificationCenter_;
    std::unique_ptr<FakeInstallAttributionService> installAttribution_;
    std::unique_ptr<FakeAdConversionService> adConversion_;
    std::unique_ptr<FakeImageDecoder> imageDecoder_;
    std::unique_ptr<FakePhotoAlbum> photoAlbum_;
    std::unique_ptr<FakeStore> store_;
};

}  // namespace platform::fake
