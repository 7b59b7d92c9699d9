#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/desktop/DesktopOptions.h"
#include "platform/ApplicationHost.h"

class AppDelegate;

namespace platform {
class GtkDesktopPlatform;
}

namespace desktop {

class DesktopTestRecorder;
class DesktopTrace;

// The desktop app: the GtkApplication that runs once per user, the desktop platform, and the system's
// application delegate moved through the life cycle by the window. The first command line starts it;
// later ones (a second start of the app) reach the running one.
class DesktopApp {
  public:
    // The application's identifier on the session bus (the information dictionary's bundle identifier).
    static constexpr const char* kApplicationId = QUARLO_APPLICATION_ID;

    explicit DesktopApp(DesktopOptions options);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Runs the main loop until the app ends; the exit status.
    int run(int argc, char** argv);

  private:
    static gint commandLine(GApplication* application, GApplicationCommandLine* line, gpointer self);
    // The first start: the platform, the system, the launch. 0, or 2 for arguments that cannot be used.
    int start(GApplicationCommandLine* line);
    std::optional<platform::LaunchOptions> launchOptions(GApplicationCommandLine* line) const;
    int receiveLater(GApplicationCommandLine* line);
    void quit();

    DesktopOptions options_;
    GtkApplication* application_ = nullptr;
    std::unique_ptr<platform::GtkDesktopPlatform> platform_;
    std::unique_ptr<DesktopTestRecorder> recorder_;
    std::unique_ptr<DesktopTrace> trace_;
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<guint> signalSources_;
    bool quitting_ = false;
};

}  // namespace desktop
