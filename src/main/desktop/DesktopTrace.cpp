/*
 * Two subscriptions feed the trace: each web view made gets a Page record with its own signal
 * handlers, and each mirror pass compares the top screen with the last one noted. The GTK
 * callbacks get the Page as their data pointer and reach the output through its trace pointer.
 * Every line is flushed at once, so a reader can follow while the app runs.
 */
#include "main/desktop/DesktopTrace.h"

#include <nlohmann/json.hpp>

#include "platform/gtk/GtkViewMirrorWindow.h"
#include "platform/gtk/GtkWebViewBackend.h"
#include "platform/gtk/GtkWebViewFactory.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace desktop {

DesktopTrace::DesktopTrace(platform::GtkViewMirrorWindow& window, platform::GtkWebViewFactory& webViews,
                           std::ostream& out)
    : window_(window), out_(out) {
    madeObserver_ = webViews.observeMade([this](platform::GtkWebViewBackend& backend) { made(backend); });
    passObserver_ = window_.mirror().observePasses([this] { afterPass(); });
}

DesktopTrace::~DesktopTrace() {
    madeObserver_.reset();
    passObserver_.reset();
    // Views still alive hold raw pointers into their Page: the signal handlers would be called
    // with freed data, and GLib would write null into a freed field when the view goes.
    for (auto& page : pages_) {
        if (page->view) {
            g_signal_handlers_disconnect_by_data(page->view, page.get());
            g_object_remove_weak_pointer(G_OBJECT(page->view), reinterpret_cast<gpointer*>(&page->view));
        }
    }
}

void DesktopTrace::made(platform::GtkWebViewBackend& backend) {
    auto page = std::make_unique<Page>();
    page->trace = this;
    page->view = backend.webView();
    page->made = g_get_monotonic_time();
    // GLib sets page->view to null when the web view goes, which is how the destructor knows to
    // skip it.
    g_object_add_weak_pointer(G_OBJECT(page->view), reinterpret_cast<gpointer*>(&page->view));
    g_signal_connect(page->view, "load-changed", G_CALLBACK(loadChanged), page.get());
    g_signal_connect_after(page->view, "draw", G_CALLBACK(drawn), page.get());
    pages_.push_back(std::move(page));
}

void DesktopTrace::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* page = static_cast<Page*>(data);
    // WebKitGTK sends this event after a failed load too, so the time marks the load's end, not
    // its success. Zero means not finished yet, and later loads keep the first time.
    if (event == WEBKIT_LOAD_FINISHED && !page->finished)
        page->finished = g_get_monotonic_time();
}

// The first draw after the load has finished puts the page on screen.
gboolean DesktopTrace::drawn(GtkWidget* widget, cairo_t*, gpointer data) {
    auto* page = static_cast<Page*>(data);
    // With finished at 250, a draw at 180 is passed over, one at 260 writes the line and one at
    // 270 finds reported set. Returning FALSE lets GTK go on with the draw.
    if (!page->finished || page->reported)
        return FALSE;
    page->reported = true;
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
    const nlohmann::json line = {{"event", "page"},
                                 {"url", uri ? uri : ""},
                                 {"made", page->made},
                                 {"finished", page->finished},
                                 {"painted", g_get_monotonic_time()}};
    page->trace->out_ << line.dump() << '\n' << std::flush;
    return FALSE;
}

void DesktopTrace::afterPass() {
    platform::ui::Window* model = window_.mirror().window();
    platform::ui::ViewController* top = model ? model->topViewController() : nullptr;
    // Without a window or top screen lastTop_ stays as it was, so the same screen showing again
    // after such a gap writes no second line.
    if (!top || top == lastTop_.get())
        return;
    lastTop_ = top->weakRef();
    const nlohmann::json line = {
        {"event", "screen"}, {"screen", top->className()}, {"time", g_get_monotonic_time()}};
    out_ << line.dump() << '\n' << std::flush;
}

}  // namespace desktop
