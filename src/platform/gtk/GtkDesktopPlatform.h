#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/gtk/GtkTopLayers.h"
#include "platform/linux/LinuxPlatform.h"

namespace platform {

class LinuxAppServices;
class GtkApplicationHost;
class GtkViewMirrorWindow;
class GtkAlertPresenter;
class GtkWebEngine;
class GtkCookieSync;
class GtkWebViewFactory;
class GtkUrlCache;
class GtkAudioTrackFactory;
class GtkMoviePlayerFactory;
class GtkProgressOverlay;
class GtkNotificationPresenter;
class GtkPurchaseSheet;

// The desktop platform: the Linux platform (GLib loop, libsoup, SQLite, files) and its application
// services, with the desktop's own parts in place of the display-less ones: the application host on
// the GtkApplication, the window that mirrors the view model, the alerts as dialogs, WebKit's web views
// sharing the app's cookies and cache, GStreamer's music and movie, the progress overlay, desktop
// notifications for the reminders and the store's purchase sheet, which asks the player about every
// payment. Everything is installed when the constructor returns; an entry point
// may replace entries of services() and call install() again.
class GtkDesktopPlatform {
  public:
    GtkDesktopPlatform(GtkApplication* application, const LinuxPlatformOptions& options);
    // Uninstalls the services, after the program's singletons have let go of them.
    ~GtkDesktopPlatform();
    GtkDesktopPlatform(const GtkDesktopPlatform&) = delete;
    GtkDesktopPlatform& operator=(const GtkDesktopPlatform&) = delete;

    LinuxPlatform& linuxPlatform() { return *platform_; }
    LinuxAppServices& appServices() { return *appServices_; }
    GtkApplicationHost& host() { return *host_; }
    GtkViewMirrorWindow& window() { return *window_; }
    GtkAlertPresenter& alerts() { return *alerts_; }
    GtkWebEngine& webEngine() { return *webEngine_; }
    GtkWebViewFactory& webViewFactory() { return *webViews_; }
    GtkPurchaseSheet& purchaseSheet() { return *purchaseSheet_; }

    Services& services() { return platform_->services(); }
    void install() { platform_->install(); }

  private:
    void makeDisplayParts(GtkApplication* application);
    void makeEngines(GtkApplication* application);

    std::unique_ptr<LinuxPlatform> platform_;
    std::unique_ptr<LinuxAppServices> appServices_;
    std::unique_ptr<GtkApplicationHost> host_;
    std::unique_ptr<GtkViewMirrorWindow> window_;
    std::unique_ptr<GtkAlertPresenter> alerts_;
    std::unique_ptr<GtkTopLayers> topLayers_;
    std::unique_ptr<GtkWebEngine> webEngine_;
    std::unique_ptr<GtkCookieSync> cookieSync_;
    std::unique_ptr<GtkWebViewFactory> webViews_;
    std::unique_ptr<GtkUrlCache> urlCache_;
    std::unique_ptr<GtkAudioTrackFactory> audioTracks_;
    std::unique_ptr<GtkMoviePlayerFactory> moviePlayers_;
    std::unique_ptr<GtkProgressOverlay> progressOverlay_;
    std::unique_ptr<GtkNotificationPresenter> notifications_;
    std::unique_ptr<GtkPurchaseSheet> purchaseSheet_;
};

}  // namespace platform
