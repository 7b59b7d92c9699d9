/*
 * One object is built per service and kept here for the lifetime of FakeAppServices, while fill
 * lends raw pointers to them. A Services that has been filled must therefore not be used through
 * these entries once this object is destroyed.
 */
#include "platform/fake/FakeAppServices.h"

namespace platform::fake {

// Members are initialized in the order the class declares them, not in the order of this list.
// bundle_ has to stay declared before store_, whose construction reads the bundle's info
// dictionary.
FakeAppServices::FakeAppServices(RunLoop& loop, NotificationCenter& notifications, const Paths& paths)
    : applicationHost_(std::make_unique<FakeApplicationHost>(loop, notifications)),
      bundle_(std::make_unique<Bundle>(paths.resourcesDirectory)),
      audioTrackFactory_(std::make_unique<FakeAudioTrackFactory>()),
      moviePlayerFactory_(std::make_unique<FakeMoviePlayerFactory>()),
      localNotificationCenter_(std::make_unique<FakeLocalNotificationCenter>(loop)),
      installAttribution_(std::make_unique<FakeInstallAttributionService>()),
      adConversion_(std::make_unique<FakeAdConversionService>()),
      imageDecoder_(std::make_unique<FakeImageDecoder>()),
      photoAlbum_(std::make_unique<FakePhotoAlbum>(loop)),
      store_(std::make_unique<FakeStore>(loop, paths, bundle_->infoDictionary())) {}

void FakeAppServices::fill(Services& services) {
    services.applicationHost = applicationHost_.get();
    services.bundle = bundle_.get();
    services.audioTrackFactory = audioTrackFactory_.get();
    services.moviePlayerFactory = moviePlayerFactory_.get();
    services.localNotificationCenter = localNotificationCenter_.get();
    services.installAttribution = installAttribution_.get();
    services.adConversion = adConversion_.get();
    services.imageDecoder = imageDecoder_.get();
    services.photoAlbum = photoAlbum_.get();
    // The same store stands behind three entries, so payments, product requests and receipts all
    // reach one object.
    services.paymentQueue = store_.get();
    services.productRequestFactory = store_.get();
    services.receiptStore = store_.get();
}

}  // namespace platform::fake
