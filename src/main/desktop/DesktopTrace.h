#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/Subscription.h"
#include "platform/ui/WeakRef.h"

namespace platform {
class GtkViewMirrorWindow;
class GtkWebViewFactory;
class GtkWebViewBackend;
namespace ui {
class ViewController;
}
}  // namespace platform

namespace desktop {

// The desktop app's trace for benchmarks (--trace): one JSON line on the output when the top screen
// changes, and one when a web view has its first page on screen, with the times (microseconds of the
// monotonic clock) at which the web view was made, its first main-frame load finished and the web view
// was next drawn:
//   {"event":"screen","screen":"AppTopViewController","time":T}
//   {"event":"page","url":U,"made":T,"finished":T,"painted":T}
// Unlike the test record (--screenshot-dir) it does no work of its own on a pass beyond a comparison, so
// it leaves the app's speed and memory as they are.
class DesktopTrace {
  public:
    DesktopTrace(platform::GtkViewMirrorWindow& window, platform::GtkWebViewFactory& webViews,
                 std::ostream& out);
    ~DesktopTrace();
    DesktopTrace(const DesktopTrace&) = delete;
    DesktopTrace& operator=(const DesktopTrace&) = delete;

  private:
    struct Page {
        DesktopTrace* trace = nullptr;
        WebKitWebView* view = nullptr;  // weak: none once the web view is gone
        gint64 made = 0;
        gint64 finished = 0;
        bool reported = false;
    };

    void made(platform::GtkWebViewBackend& backend);
    void afterPass();
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer page);
    static gboolean drawn(GtkWidget* widget, cairo_t*, gpointer page);

    platform::GtkViewMirrorWindow& window_;
    std::ostream& out_;
    std::vector<std::unique_ptr<Page>> pages_;
    platform::ui::WeakRef<platform::ui::ViewController> lastTop_;
    platform::Subscription madeObserver_;
    platform::Subscription passObserver_;
};

}  // namespace desktop
