/*
 * Writes a JSON line whenever the settled view tree or the alerts differ from the last report, and
 * saves a numbered PNG of a newly shown screen. Each mirror pass leads to afterPass, which notes a
 * new top view controller, reports, and asks considerShot whether the picture is due. Once it is,
 * considerShot requests a repaint, and the frame clock's after-paint signal leads to takeShot. A
 * timer repeats the question while a picture is pending, since a page can finish loading without
 * another pass. The work runs in main loop callbacks that share the pending fields without locks.
 */
#include "main/desktop/DesktopTestRecorder.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/gtk/GtkViewMirrorWindow.h"
#include "platform/ui/ViewDump.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

constexpr guint kRecheckMilliseconds = 250;

bool anyPageLoading(const platform::ui::View& view) {
    if (const auto* web = dynamic_cast<const platform::ui::WebView*>(&view); web && web->isLoading())
        return true;
    for (const auto& subview : view.subviews()) {
        if (anyPageLoading(*subview))
            return true;
    }
    return false;
}

nlohmann::json alertsJson(const platform::AlertCenter& alerts) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& alert : alerts.alerts())
        list.push_back({{"title", alert.title}, {"message", alert.message}, {"buttons", alert.buttons}});
    return list;
}

}  // namespace

DesktopTestRecorder::DesktopTestRecorder(platform::GtkViewMirrorWindow& window, platform::AlertCenter& alerts,
                                         std::string folder, std::ostream& out)
    : window_(window), alerts_(alerts), folder_(std::move(folder)), out_(out) {
    g_mkdir_with_parents(folder_.c_str(), 0700);
    passObserver_ = window_.mirror().observePasses([this] { afterPass(); });
    // Alerts change no view, so their changes are reported on the next idle turn.
    alertObserver_ = alerts_.observeChanges([this] {
        // Several alert changes before the idle turn share one report. The callback clears the id
        // first, so that a later change can queue another and the destructor does not remove a
        // finished source.
        if (!idleReport_) {
            idleReport_ = g_idle_add(
                [](gpointer self) {
                    auto* recorder = static_cast<DesktopTestRecorder*>(self);
                    recorder->idleReport_ = 0;
                    recorder->reportIfChanged();
                    return G_SOURCE_REMOVE;
                },
                this);
        }
    });
}

DesktopTestRecorder::~DesktopTestRecorder() {
    // The observers go first, so that no callback can add a source after the removals below; the
    // remaining sources and the signal handler hold a bare pointer to this object.
    passObserver_.reset();
    alertObserver_.reset();
    if (idleReport_)
        g_source_remove(idleReport_);
    if (recheckTimer_)
        g_source_remove(recheckTimer_);
    if (clock_) {
        g_signal_handlers_disconnect_by_data(clock_, this);
        g_object_unref(clock_);
    }
}

void DesktopTestRecorder::afterPass() {
    platform::ui::Window* model = window_.mirror().window();
    platform::ui::ViewController* top = model ? model->topViewController() : nullptr;
    if (top && top != lastTop_.get()) {
        // A new screen replaces one whose picture is still pending, and the earlier one then gets
        // none. The weak reference lets the recorder remember the screen without keeping it alive.
        lastTop_ = top->weakRef();
        pendingScreen_ = top->className();
        pendingSince_ = g_get_monotonic_time();
        // Counting from now makes a screen without any web page wait for the quiet time as well.
        lastLoading_ = pendingSince_;
        if (!recheckTimer_)
            recheckTimer_ = g_timeout_add(kRecheckMilliseconds, recheck, this);
    }
    if (!window_.mirror().animating()) {
        reportIfChanged();
        considerShot();
    }
}

void DesktopTestRecorder::reportIfChanged() {
    platform::ui::Window* model = window_.mirror().window();
    if (!model || window_.mirror().animating())
        return;
    const platform::ui::ViewController* top = model->topViewController();
    nlohmann::json report = {{"event", "settled"},
                             {"screen", top ? top->className() : ""},
                             {"tree", platform::ui::ViewDump::toJson(*model)},
                             {"alerts", alertsJson(alerts_)}};
    // The replace handler puts a substitute character for invalid UTF-8 in titles or messages,
    // where the default would throw.
    std::string line = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (line == lastReport_)
        return;
    lastReport_ = line;
    out_ << line << '\n' << std::flush;
}

bool DesktopTestRecorder::pageLoading() const {
    const platform::ui::Window* model = window_.mirror().window();
    return model && anyPageLoading(*model);
}

void DesktopTestRecorder::considerShot() {
    if (pendingScreen_.empty() || awaitingPaint_ || window_.mirror().animating())
        return;
    const gint64 now = g_get_monotonic_time();
    const double waited = static_cast<double>(now - pendingSince_) / G_USEC_PER_SEC;
    if (pageLoading())
        lastLoading_ = now;
    // A page that has just finished is drawn by WebKit's own process a little later.
    const double quiet = static_cast<double>(now - lastLoading_) / G_USEC_PER_SEC;
    // The picture waits until no page has been loading for kPageDrawSeconds, but no longer than
    // kShotWaitSeconds in total, so a page that never finishes is still recorded. Each check that
    // finds a page loading restarts the quiet time.
    if (quiet < kPageDrawSeconds && waited < kShotWaitSeconds)
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_.window()));
    if (!clock)
        return;
    // The handler is connected once per clock and moved if the window gets another. The reference
    // held here keeps the old clock valid for the disconnect.
    if (clock != clock_) {
        if (clock_) {
            g_signal_handlers_disconnect_by_data(clock_, this);
            g_object_unref(clock_);
        }
        clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
        g_signal_connect(clock_, "after-paint", G_CALLBACK(afterPaint), this);
    }
    // The picture is taken after the next paint, so that it shows what the last pass put on screen.
    awaitingPaint_ = true;
    gtk_widget_queue_draw(GTK_WIDGET(window_.window()));
}

void DesktopTestRecorder::afterPaint(GdkFrameClock*, gpointer self) {
    auto* recorder = static_cast<DesktopTestRecorder*>(self);
    // The signal comes after every paint; the flag lets through only the one that considerShot
    // asked for.
    if (recorder->awaitingPaint_)
        recorder->takeShot();
}

void DesktopTestRecorder::takeShot() {
    awaitingPaint_ = false;
    char name[32];
    // The counter rises even when saving fails, so numbers follow the attempts: the first file
    // starts with "01-", the twelfth with "12-".
    std::snprintf(name, sizeof name, "%02d-", ++shots_);
    gchar* path = g_build_filename(folder_.c_str(), (name + pendingScreen_ + ".png").c_str(), nullptr);
    std::string error;
    const bool saved = window_.saveScreenshot(path, &error);
    nlohmann::json line = {
        {"event", "screenshot"}, {"screen", pendingScreen_}, {"file", path}, {"saved", saved}};
    if (!saved)
        line["error"] = error;
    g_free(path);
    out_ << line.dump() << '\n' << std::flush;
    // Clearing the name and the timer ends the wait, also after a failed save; the next new screen
    // starts both again.
    pendingScreen_.clear();
    if (recheckTimer_) {
        g_source_remove(recheckTimer_);
        recheckTimer_ = 0;
    }
}

gboolean DesktopTestRecorder::recheck(gpointer self) {
    static_cast<DesktopTestRecorder*>(self)->considerShot();
    return G_SOURCE_CONTINUE;
}

}  // namespace desktop
