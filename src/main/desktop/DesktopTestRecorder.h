#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/AlertCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/WeakRef.h"

namespace platform {
class GtkViewMirrorWindow;
namespace ui {
class ViewController;
}
}  // namespace platform

namespace desktop {

// The desktop app's record for tests (--screenshot-dir): a PNG of the window each time the top screen
// changes, taken once the new screen has settled (no animation running and no page loaded within the
// last kPageDrawSeconds, or after kShotWaitSeconds at most), and one JSON line on the output for each
// such picture and for each settled state of the screens and alerts that differs from the last one
// reported. A test follows the app through these lines and finds the views to click in their frames.
class DesktopTestRecorder {
  public:
    static constexpr double kShotWaitSeconds = 10;
    // How long after the last page load of the screen the picture waits, for the page to be drawn.
    static constexpr double kPageDrawSeconds = 1;

    DesktopTestRecorder(platform::GtkViewMirrorWindow& window, platform::AlertCenter& alerts,
                        std::string folder, std::ostream& out);
    ~DesktopTestRecorder();
    DesktopTestRecorder(const DesktopTestRecorder&) = delete;
    DesktopTestRecorder& operator=(const DesktopTestRecorder&) = delete;

  private:
    void afterPass();
    void reportIfChanged();
    bool pageLoading() const;
    void considerShot();
    void takeShot();
    static gboolean recheck(gpointer self);
    static void afterPaint(GdkFrameClock* clock, gpointer self);

    platform::GtkViewMirrorWindow& window_;
    platform::AlertCenter& alerts_;
    std::string folder_;
    std::ostream& out_;
    platform::ui::WeakRef<platform::ui::ViewController> lastTop_;
    std::string pendingScreen_;
    gint64 pendingSince_ = 0;
    gint64 lastLoading_ = 0;
    bool awaitingPaint_ = false;
    int shots_ = 0;
    std::string lastReport_;
    guint recheckTimer_ = 0;
    guint idleReport_ = 0;
    GdkFrameClock* clock_ = nullptr;
    platform::Subscription passObserver_;
    platform::Subscription alertObserver_;
};

}  // namespace desktop
