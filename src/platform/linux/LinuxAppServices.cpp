/*
 * Builds the Linux service objects once, owns them, and lends them out as plain pointers. The
 * constructor wires them together, and fill() then copies their addresses into a Services table.
 * That table owns nothing, so this object has to outlive its use.
 */
#include "platform/linux/LinuxAppServices.h"

#include <utility>

namespace platform {

// Members are initialised in the order the class declares them, whatever the order here. Four must
// precede their users: the host before the movie factory, the bundle before the store, the log
// before both recorders, the decoder before the photo album. Moving a declaration in the header
// can dereference a null pointer.
LinuxAppServices::LinuxAppServices(RunLoop& loop, NotificationCenter& notifications, const Paths& paths,
                                   LinuxApplicationHost::SchemeHandlers handlers)
    : applicationHost_(std::make_unique<LinuxApplicationHost>(loop, notifications, std::move(handlers))),
      bundle_(std::make_unique<Bundle>(paths.resourcesDirectory)),
      audioTrackFactory_(std::make_unique<HeadlessAudioTrackFactory>(loop)),
      moviePlayerFactory_(std::make_unique<HeadlessMoviePlayerFactory>(loop, applicationHost_.get())),
      localNotificationCenter_(
          std::make_unique<LinuxLocalNotificationCenter>(loop, paths.preferencesDirectory)),
      trackingLog_(std::make_unique<LinuxTrackingLog>(loop, paths.preferencesDirectory)),
      installAttribution_(std::make_unique<LinuxInstallAttributionService>(*trackingLog_)),
      adConversion_(std::make_unique<LinuxAdConversionService>(*trackingLog_)),
      imageDecoder_(std::make_unique<LinuxImageDecoder>()),
      photoAlbum_(std::make_unique<LinuxPhotoAlbum>(loop, paths.picturesDirectory, *imageDecoder_)),
      store_(std::make_unique<LinuxStore>(loop, paths, bundle_->infoDictionary())) {}

void LinuxAppServices::fill(Services& services) {
    services.applicationHost = applicationHost_.get();
    services.bundle = bundle_.get();
    services.audioTrackFactory = audioTrackFactory_.get();
    services.moviePlayerFactory = moviePlayerFactory_.get();
    services.localNotificationCenter = localNotificationCenter_.get();
    services.installAttribution = installAttribution_.get();
    services.adConversion = adConversion_.get();
    services.imageDecoder = imageDecoder_.get();
    services.photoAlbum = photoAlbum_.get();
    // One store object serves all three entries, so they share its state.
    services.paymentQueue = store_.get();
    services.productRequestFactory = store_.get();
    services.receiptStore = store_.get();
}

}  // namespace platform
