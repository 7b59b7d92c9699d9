#pragma once

#include "platform/DeviceProfile.h"
#include "platform/Paths.h"

namespace platform {

class RunLoop;
class UrlLoader;
class CookieStorage;
class UserDefaults;
class RecordStoreOpener;
class DeviceIdStore;
class UrlCache;
class WebEngine;
class AlertCenter;
class NotificationCenter;
class ApplicationHost;
class Bundle;
class AudioTrackFactory;
class MoviePlayerFactory;
class LocalNotificationCenter;
class InstallAttributionService;
class AdConversionService;
class WebViewFactory;
class PhotoAlbum;
class ImageDecoder;
class ProgressOverlay;
class PaymentQueue;
class ProductRequestFactory;
class ReceiptStore;

// Everything the system asks of the platform. An entry point (the desktop app, the headless driver, a
// test fixture) makes one implementation of each and installs them before the system starts; the
// system reaches them only through platform::current().
struct Services {
    RunLoop* runLoop = nullptr;
    UrlLoader* urlLoader = nullptr;
    CookieStorage* cookieStorage = nullptr;
    UserDefaults* userDefaults = nullptr;
    RecordStoreOpener* recordStoreOpener = nullptr;
    DeviceIdStore* deviceIdStore = nullptr;
    UrlCache* urlCache = nullptr;
    WebEngine* webEngine = nullptr;
    AlertCenter* alertCenter = nullptr;
    NotificationCenter* notificationCenter = nullptr;
    ApplicationHost* applicationHost = nullptr;
    Bundle* bundle = nullptr;
    AudioTrackFactory* audioTrackFactory = nullptr;
    MoviePlayerFactory* moviePlayerFactory = nullptr;
    LocalNotificationCenter* localNotificationCenter = nullptr;
    InstallAttributionService* installAttribution = nullptr;
    AdConversionService* adConversion = nullptr;
    WebViewFactory* webViewFactory = nullptr;
    PhotoAlbum* photoAlbum = nullptr;
    ImageDecoder* imageDecoder = nullptr;
    ProgressOverlay* progressOverlay = nullptr;
    PaymentQueue* paymentQueue = nullptr;
    ProductRequestFactory* productRequestFactory = nullptr;
    ReceiptStore* receiptStore = nullptr;
    Paths paths;
    DeviceProfile deviceProfile;
};

// The installed services. Installing replaces every entry.
Services& current();
void install(const Services& services);

}  // namespace platform
