/*
 * Assembles the desktop on top of a LinuxPlatform. The parts are owned here, while Services gets
 * plain pointers to them. Construction goes in order of need: application services on the run
 * loop, then host and window, then the engines, which take the window's layers and the host, and
 * install() last. Destruction first cuts off the callers (singletons, installed services, the
 * store's authorizer) and then takes the parts down, users before what they use.
 */
#include "platform/gtk/GtkDesktopPlatform.h"

#include "platform/Bundle.h"
#include "platform/ProgramState.h"
#include "platform/gtk/GtkAlertPresenter.h"
#include "platform/gtk/GtkApplicationHost.h"
#include "platform/gtk/GtkAudioTrackFactory.h"
#include "platform/gtk/GtkCookieSync.h"
#include "platform/gtk/GtkMoviePlayerFactory.h"
#include "platform/gtk/GtkNotificationPresenter.h"
#include "platform/gtk/GtkProgressOverlay.h"
#include "platform/gtk/GtkPurchaseSheet.h"
#include "platform/gtk/GtkUrlCache.h"
#include "platform/gtk/GtkViewMirrorWindow.h"
#include "platform/gtk/GtkWebEngine.h"
#include "platform/gtk/GtkWebViewFactory.h"
#include "platform/linux/LinuxAppServices.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlCache.h"

namespace platform {

GtkDesktopPlatform::GtkDesktopPlatform(GtkApplication* application, const LinuxPlatformOptions& options)
    : platform_(std::make_unique<LinuxPlatform>(options)) {
    LinuxRunLoop& loop = platform_->runLoop();
    appServices_ =
        std::make_unique<LinuxAppServices>(loop, platform_->notificationCenter(), platform_->paths());
    // The filling comes first, so that the entries which the two make methods set afterwards are
    // the ones that stay.
    appServices_->fill(platform_->services());
    makeDisplayParts(application);
    makeEngines(application);
    install();
}

GtkDesktopPlatform::~GtkDesktopPlatform() {
    // The system's singletons hold services of this platform; they go before it does, and nothing is left
    // installed that points at it.
    ProgramState::reset();
    platform::install(Services{});
    // The authorizer captured a bare pointer to the purchase sheet, so it must go before the sheet
    // does.
    appServices_->store().setAuthorizer(nullptr);
    purchaseSheet_.reset();
    notifications_.reset();
    progressOverlay_.reset();
    moviePlayers_.reset();
    webViews_.reset();
    // The web view factory was given a pointer to the sync, so it has gone by now. The sync's
    // destructor disconnects from the jar, so platform_ must still be alive here.
    cookieSync_.reset();
    urlCache_.reset();
    webEngine_.reset();
    alerts_.reset();
    window_.reset();
    // audioTracks_ and topLayers_ are left to the members' own destruction. It runs in reverse
    // order of declaration, so both still go before appServices_ and platform_.
    host_.reset();
}

void GtkDesktopPlatform::makeDisplayParts(GtkApplication* application) {
    Services& services = platform_->services();
    host_ = std::make_unique<GtkApplicationHost>(application, platform_->runLoop(),
                                                 platform_->notificationCenter());
    const InfoDictionary& info = appServices_->bundle().infoDictionary();
    host_->setOwnSchemes(info.urlSchemes);
    services.applicationHost = host_.get();
    window_ = std::make_unique<GtkViewMirrorWindow>(application);
    window_->followKeyWindow();
    host_->attachWindow(window_->window(), info.displayName);
    alerts_ = std::make_unique<GtkAlertPresenter>(platform_->alertCenter(), window_->window());
    purchaseSheet_ = std::make_unique<GtkPurchaseSheet>(window_->window());
    SimulatedStore& store = appServices_->store();
    store.setAuthorizer([sheet = purchaseSheet_.get()](const Payment& payment,
                                                       const std::optional<StoreProduct>& product,
                                                       SimulatedStore::Answer answer) {
        sheet->ask(payment, product, std::move(answer));
    });
    store.setDefaultOutcome(StoreOutcome::ask());
}

// The engines: one WebKit context for every web view, its cookies kept in step with the app's jar and
// its cache cleared with the app's; GStreamer for the music and the opening movie, whose picture lies on
// the window's top layer with the progress overlay; desktop notifications for the reminders.
void GtkDesktopPlatform::makeEngines(GtkApplication* application) {
    Services& services = platform_->services();
    LinuxRunLoop& loop = platform_->runLoop();
    topLayers_ = std::make_unique<GtkTopLayers>(window_->topLayers());
    webEngine_ = std::make_unique<GtkWebEngine>(platform_->paths());
    // The sync starts copying the jar into WebKit as soon as it is made, so it needs the engine's
    // data manager first and comes before the factory that is handed it.
    cookieSync_ = std::make_unique<GtkCookieSync>(platform_->cookieStorage(), webEngine_->dataManager());
    webViews_ = std::make_unique<GtkWebViewFactory>(loop, *webEngine_, cookieSync_.get());
    // Keeps a pointer to the platform's own cache, whose place in the services it takes below.
    urlCache_ = std::make_unique<GtkUrlCache>(*webEngine_, &platform_->urlCache());
    audioTracks_ = std::make_unique<GtkAudioTrackFactory>(loop);
    moviePlayers_ = std::make_unique<GtkMoviePlayerFactory>(loop, host_.get());
    // This copies the layers, so a later change to *topLayers_ would not reach the movie players.
    moviePlayers_->layers() = *topLayers_;
    progressOverlay_ = std::make_unique<GtkProgressOverlay>(*topLayers_);
    services.webEngine = webEngine_.get();
    services.webViewFactory = webViews_.get();
    services.urlCache = urlCache_.get();
    services.audioTrackFactory = audioTracks_.get();
    services.moviePlayerFactory = moviePlayers_.get();
    services.progressOverlay = progressOverlay_.get();
    // Without a GtkApplication there is nothing to send notifications through, and notifications_
    // stays null.
    if (application) {
        notifications_ = std::make_unique<GtkNotificationPresenter>(
            G_APPLICATION(application), appServices_->localNotificationCenter(),
            appServices_->bundle().infoDictionary().displayName);
    }
}

}  // namespace platform
