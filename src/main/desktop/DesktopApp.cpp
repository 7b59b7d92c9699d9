#include "main/desktop/DesktopApp.h"

#include <glib-unix.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "app/AppDelegate.h"
#include "main/StoreCatalogue.h"
#include "main/desktop/DesktopTestRecorder.h"
#include "main/desktop/DesktopTrace.h"
#include "platform/Bundle.h"
#include "platform/OrderedJsonReader.h"
#include "platform/gtk/GtkApplicationHost.h"
#include "platform/gtk/GtkDesktopPlatform.h"
#include "platform/gtk/GtkViewMirrorWindow.h"
#include "platform/linux/LinuxAppServices.h"

namespace desktop {

namespace {

platform::LinuxPlatformOptions platformOptions(const DesktopOptions& options) {
    platform::LinuxPlatformOptions out;
    out.dataRoot = options.dataDir;
    out.deviceIdDirectory = options.deviceIdDir;
    out.resourcesDirectory = options.resourcesDir;
    out.deviceProfile = options.device;
    return out;
}

// The zoom at which the device's screen fits the work area of the primary monitor (of the first where
// none is primary).
double fittedZoom(const platform::DeviceProfile& device) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return 1;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return platform::GtkViewMirrorWindow::zoomFitting(
        device.screenSize, {static_cast<double>(area.width), static_cast<double>(area.height)});
}

std::string workingFolder(GApplicationCommandLine* line) {
    const gchar* folder = g_application_command_line_get_cwd(line);
    return folder ? folder : "";
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions options) : options_(std::move(options)) {
    application_ = gtk_application_new(
        kApplicationId,
        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE));
    g_signal_connect(application_, "command-line", G_CALLBACK(commandLine), this);
    // An interrupt or a request to end from outside ends the app as closing its window does.
    for (const int signal : {SIGINT, SIGTERM}) {
        signalSources_.push_back(g_unix_signal_add(
            signal,
            [](gpointer self) -> gboolean {
                static_cast<DesktopApp*>(self)->quit();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

DesktopApp::~DesktopApp() {
    for (const guint source : signalSources_)
        g_source_remove(source);
    // The system goes first, while the platform it was made on still stands.
    delegate_.reset();
    recorder_.reset();
    trace_.reset();
    platform_.reset();
    g_object_unref(application_);
}

int DesktopApp::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_), argc, argv);
}

gint DesktopApp::commandLine(GApplication*, GApplicationCommandLine* line, gpointer self) {
    auto* app = static_cast<DesktopApp*>(self);
    if (!g_application_command_line_get_is_remote(line) && !app->platform_)
        return app->start(line);
    return app->receiveLater(line);
}

int DesktopApp::receiveLater(GApplicationCommandLine* line) {
    if (!platform_) {
        g_application_command_line_printerr(line, "quarlo: the running app has not started yet\n");
        return 1;
    }
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    g_strfreev(argv);
    const auto answer = platform_->host().receiveCommandLine(arguments, workingFolder(line));
    if (!answer.message.empty())
        g_application_command_line_printerr(line, "quarlo: %s", answer.message.c_str());
    return answer.ok ? 0 : 2;
}

int DesktopApp::start(GApplicationCommandLine* line) {
    // Arguments that cannot be used end the start before anything is made, so nothing keeps the app.
    auto launch = launchOptions(line);
    if (!launch)
        return 2;
    platform_ = std::make_unique<platform::GtkDesktopPlatform>(application_, platformOptions(options_));
    platform_->appServices().store().setProducts(entry::storeCatalogue());
    platform::GtkViewMirrorWindow& window = platform_->window();
    if (!options_.scale)
        window.setPreferredZoom(fittedZoom(options_.device));
    window.setCloseHandler([this] { quit(); });
    if (options_.screenshotDir) {
        recorder_ = std::make_unique<DesktopTestRecorder>(window, platform_->linuxPlatform().alertCenter(),
                                                          *options_.screenshotDir, std::cout);
    }
    if (options_.trace)
        trace_ = std::make_unique<DesktopTrace>(window, platform_->webViewFactory(), std::cout);
    platform::GtkApplicationHost& host = platform_->host();
    if (options_.token)
        host.deliverDeviceToken(*platform::GtkApplicationHost::parseToken(*options_.token));
    // The system takes its servers from the command line; without those options they are the build's own.
    AppDelegate::overrideBaseUrls(options_.platformUrl, options_.siteUrl);
    delegate_ = AppDelegate::applicationMain();
    host.launch(std::move(*launch));
    gtk_window_present(window.window());
    host.followFocus();
    return 0;
}

// What the first command line brings to the launch: the notification that launched the app, and the
// address of the app's own scheme that opened it.
std::optional<platform::LaunchOptions> DesktopApp::launchOptions(GApplicationCommandLine* line) const {
    platform::LaunchOptions launch;
    if (options_.pushFile) {
        const auto payload =
            platform::GtkApplicationHost::readPayloadFile(*options_.pushFile, workingFolder(line));
        if (!payload.json) {
            g_application_command_line_printerr(line, "quarlo: %s\n", payload.error.c_str());
            return std::nullopt;
        }
        launch.remoteNotification = platform::OrderedJsonReader::read(*payload.json);
    }
    if (options_.url) {
        const auto schemes = platform::Bundle(options_.resourcesDir).infoDictionary().urlSchemes;
        const auto scheme = platform::ApplicationHost::schemeOf(*options_.url);
        const bool own = scheme && std::any_of(schemes.begin(), schemes.end(), [&](const std::string& s) {
                             return g_ascii_strcasecmp(s.c_str(), scheme->c_str()) == 0;
                         });
        if (!own) {
            g_application_command_line_printerr(
                line, "quarlo: the app opens only its own addresses, not %s\n", options_.url->c_str());
            return std::nullopt;
        }
        launch.url = *options_.url;
    }
    return launch;
}

// Closing the window ends the app as the phone ends it: it leaves the foreground first.
void DesktopApp::quit() {
    if (quitting_)
        return;
    quitting_ = true;
    if (!platform_) {
        g_application_quit(G_APPLICATION(application_));
        return;
    }
    platform_->host().enterBackground();
    if (delegate_)
        delegate_->applicationWillTerminate();
    g_application_quit(G_APPLICATION(application_));
}

}  // namespace desktop
