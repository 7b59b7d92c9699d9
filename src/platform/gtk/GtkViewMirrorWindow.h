#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Subscription.h"
#include "platform/gtk/GtkIterationWatch.h"
#include "platform/gtk/GtkTopLayers.h"
#include "platform/gtk/GtkViewMirror.h"
#include "platform/ui/Geometry.h"

namespace platform {

// The app's one top-level window on the desktop: the view mirror at the device's screen size, the
// status bar as a 20-point strip over it while the model shows it, and the mouse as the finger. The
// window may be resized: it asks the window manager to keep the screen's aspect, and whatever size it
// gets, the screen is zoomed to fit and centred on black. A press
// becomes a touch of the model (ui::Window::touchAt, so the model's own hit test picks the view) when it
// is let go over the view it began on; where the model's front-most view at the press is a web page, the
// press goes to the page's own widget instead.
class GtkViewMirrorWindow {
  public:
    // With an application the window is one of its windows; without one (tests) a plain top level.
    explicit GtkViewMirrorWindow(GtkApplication* application = nullptr);
    ~GtkViewMirrorWindow();
    GtkViewMirrorWindow(const GtkViewMirrorWindow&) = delete;
    GtkViewMirrorWindow& operator=(const GtkViewMirrorWindow&) = delete;

    GtkWindow* window() const { return GTK_WINDOW(window_); }
    GtkViewMirror& mirror() { return mirror_; }
    GtkWidget* statusBar() const { return statusBar_; }
    // The layer over the mirror (and the status bar) where the engines lay widgets that are no views of
    // the model: the opening movie, the progress overlay.
    GtkTopLayers topLayers();

    // Mirrors the model window and gives the top level its screen size at the zoom.
    void attach(ui::Window& window);
    // GTK units per point that the window asks for at first (1 unless set before attach), which the
    // window's size then decides.
    void setPreferredZoom(double zoom) { preferredZoom_ = zoom > 0 ? zoom : 1; }
    // The smallest zoom the window can be made.
    static constexpr double kMinimumZoom = 0.4;
    // The zoom at which a window of the screen's size fits a monitor's work area (in GTK units), room
    // for the title bar left: at most the phones' own two pixels per point, at least the minimum.
    static double zoomFitting(ui::Size screen, ui::Size workArea);
    // Attaches to the model's key window whenever another one becomes key.
    void followKeyWindow();

    // Instead of closing, the window asks this function (the app's orderly end).
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // The point of the model window under a point of the top level's own coordinates.
    std::optional<ui::Point> modelPoint(double x, double y) const;
    // Whether a press there belongs to the status bar, which takes no touches of the app.
    bool inStatusBar(ui::Point point) const;
    // The window's pixels as they are on screen (dialogs over it included), as a PNG file.
    bool saveScreenshot(const std::string& path, std::string* error = nullptr) const;

  private:
    struct Press {
        ui::Point point;
        ui::WeakRef<ui::View> view;
    };

    static void pressed(GtkGestureMultiPress* gesture, gint count, gdouble x, gdouble y, gpointer self);
    static void released(GtkGestureMultiPress* gesture, gint count, gdouble x, gdouble y, gpointer self);
    static gboolean drawStatusBar(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean deleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean refreshClock(gpointer self);
    static gboolean shownChanged(GtkWidget* window, GdkEvent* event, gpointer self);
    bool pressReachesNative(ui::View& hit) const;
    void placeOnTop(GtkWidget* widget, const ui::Rect& frame);
    void removeFromTop(GtkWidget* widget);
    void putOnTop(GtkWidget* widget, const ui::Rect& frame);
    void afterPass();
    static void allocated(GtkWidget* container, GdkRectangle* allocation, gpointer self);
    // Fits the screen into the container's size: the zoom, the centred origin, the status bar and the
    // widgets on the top layer follow.
    void fit();

    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* statusBar_ = nullptr;
    GtkWidget* topLayer_ = nullptr;
    GtkGesture* gesture_ = nullptr;
    GtkViewMirror mirror_;
    std::optional<Press> press_;
    std::function<void()> closeHandler_;
    std::unique_ptr<GtkIterationWatch> keyWindowWatch_;
    Subscription passObserver_;
    guint clockTimer_ = 0;
    guint fitIdle_ = 0;
    bool iconified_ = false;
    double preferredZoom_ = 1;
    ui::Size screen_;
    // The widgets on the top layer and their frames in points, placed again when the zoom changes.
    std::vector<std::pair<GtkWidget*, ui::Rect>> onTop_;
};

}  // namespace platform
