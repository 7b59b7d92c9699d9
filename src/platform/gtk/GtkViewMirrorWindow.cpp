#include "platform/gtk/GtkViewMirrorWindow.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/DeviceProfile.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr double kStatusFontSize = 12;
// Room left for the window's title bar, which a work area includes.
constexpr double kTitleBarAllowance = 40;
constexpr double kLargestFittingZoom = 2;
constexpr guint kClockRefreshSeconds = 20;

// One line of the status bar's text at a horizontal anchor (0 left, 0.5 centre, 1 right).
void statusText(cairo_t* cr, const std::string& text, double width, double anchor, bool light) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans bold");
    pango_font_description_set_absolute_size(font, kStatusFontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    const double margin = 6;
    const double x = anchor == 0 ? margin : anchor == 1 ? width - w - margin : (width - w) / 2;
    cairo_set_source_rgb(cr, light ? 1 : 0, light ? 1 : 0, light ? 1 : 0);
    cairo_move_to(cr, x, (DeviceProfile::kStatusBarHeight - h) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

std::string clockText() {
    RunLoop* loop = platform::current().runLoop;
    const double now = loop ? loop->now() : static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC;
    GDateTime* time = g_date_time_new_from_unix_local(static_cast<gint64>(now));
    if (!time)
        return "";
    gchar* text = g_date_time_format(time, "%-H:%M");
    std::string result = text ? text : "";
    g_free(text);
    g_date_time_unref(time);
    return result;
}

}  // namespace

GtkViewMirrorWindow::GtkViewMirrorWindow(GtkApplication* application) {
    window_ = application ? gtk_application_window_new(application) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref(window_);
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay_), mirror_.container());
    g_signal_connect(mirror_.container(), "size-allocate", G_CALLBACK(allocated), this);
    statusBar_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(statusBar_, -1, static_cast<int>(DeviceProfile::kStatusBarHeight));
    gtk_widget_set_valign(statusBar_, GTK_ALIGN_START);
    gtk_widget_set_halign(statusBar_, GTK_ALIGN_CENTER);
    g_signal_connect(statusBar_, "draw", G_CALLBACK(drawStatusBar), this);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), statusBar_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), statusBar_, TRUE);
    topLayer_ = gtk_fixed_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), topLayer_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), topLayer_, TRUE);
    gtk_widget_show(topLayer_);
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    gtk_widget_show(overlay_);

    // In the capture phase the window sees every press before the widgets under it, web pages included,
    // and decides whether the press is a touch of the model or goes on to a page.
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gesture_ = gtk_gesture_multi_press_new(window_);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture_), GTK_PHASE_CAPTURE);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture_), GDK_BUTTON_PRIMARY);
    g_signal_connect(gesture_, "pressed", G_CALLBACK(pressed), this);
    g_signal_connect(gesture_, "released", G_CALLBACK(released), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(deleteEvent), this);
    // Once on screen the window asks for the keyboard again, which is what makes the app active where
    // no window manager hands the focus to a new window.
    g_signal_connect(window_, "map-event",
                     G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer) -> gboolean {
                         gtk_window_present(GTK_WINDOW(window));
                         return FALSE;
                     }),
                     nullptr);
    // The mirror draws nothing that moves while the window is not to be seen.
    for (const char* signal : {"map-event", "unmap-event", "window-state-event"})
        g_signal_connect_after(window_, signal, G_CALLBACK(shownChanged), this);
    passObserver_ = mirror_.observePasses([this] { afterPass(); });
    clockTimer_ = g_timeout_add_seconds(kClockRefreshSeconds, refreshClock, this);
}

GtkViewMirrorWindow::~GtkViewMirrorWindow() {
    keyWindowWatch_.reset();
    passObserver_.reset();
    if (clockTimer_)
        g_source_remove(clockTimer_);
    if (fitIdle_)
        g_source_remove(fitIdle_);
    g_signal_handlers_disconnect_by_data(mirror_.container(), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(statusBar_, this);
    g_object_unref(gesture_);
    // Widgets of the engines on the top layer and the mirror's container go with their owners.
    GList* onTop = gtk_container_get_children(GTK_CONTAINER(topLayer_));
    for (GList* item = onTop; item; item = item->next)
        gtk_container_remove(GTK_CONTAINER(topLayer_), GTK_WIDGET(item->data));
    g_list_free(onTop);
    onTop_.clear();
    if (gtk_widget_get_parent(mirror_.container()) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), mirror_.container());
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

// The window starts at the preferred zoom and may be made as small as the minimum zoom; the window
// manager is asked to keep the screen's aspect.
void GtkViewMirrorWindow::attach(ui::Window& window) {
    screen_ = window.screenSize();
    gtk_widget_set_size_request(mirror_.container(),
                                static_cast<int>(std::ceil(screen_.width * kMinimumZoom)),
                                static_cast<int>(std::ceil(screen_.height * kMinimumZoom)));
    const int width = static_cast<int>(std::lround(screen_.width * preferredZoom_));
    const int height = static_cast<int>(std::lround(screen_.height * preferredZoom_));
    // A window already on screen takes the new size at once; one still to come starts with it.
    if (gtk_widget_get_realized(window_))
        gtk_window_resize(GTK_WINDOW(window_), width, height);
    else
        gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    GdkGeometry geometry{};
    geometry.min_aspect = geometry.max_aspect = screen_.width / screen_.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_ASPECT);
    mirror_.attach(window);
    fit();
}

double GtkViewMirrorWindow::zoomFitting(ui::Size screen, ui::Size workArea) {
    if (screen.width <= 0 || screen.height <= 0)
        return 1;
    const double zoom =
        std::min((workArea.height - kTitleBarAllowance) / screen.height, workArea.width / screen.width);
    return std::clamp(zoom, kMinimumZoom, kLargestFittingZoom);
}

void GtkViewMirrorWindow::allocated(GtkWidget*, GdkRectangle*, gpointer self) {
    auto* owner = static_cast<GtkViewMirrorWindow*>(self);
    // Sizes change on the next turn, not inside the allocation that asks for them.
    if (!owner->fitIdle_) {
        owner->fitIdle_ = g_idle_add(
            [](gpointer data) -> gboolean {
                auto* window = static_cast<GtkViewMirrorWindow*>(data);
                window->fitIdle_ = 0;
                window->fit();
                return G_SOURCE_REMOVE;
            },
            self);
    }
}

void GtkViewMirrorWindow::fit() {
    if (screen_.width <= 0 || screen_.height <= 0)
        return;
    GtkWidget* container = mirror_.container();
    const bool sized = gtk_widget_get_realized(container);
    const double width = sized ? gtk_widget_get_allocated_width(container) : screen_.width * preferredZoom_;
    const double height =
        sized ? gtk_widget_get_allocated_height(container) : screen_.height * preferredZoom_;
    const double zoom = std::max(kMinimumZoom, std::min(width / screen_.width, height / screen_.height));
    const ui::Point origin{std::floor((width - screen_.width * zoom) / 2),
                           std::floor((height - screen_.height * zoom) / 2)};
    if (zoom == mirror_.zoom() && origin.x == mirror_.origin().x && origin.y == mirror_.origin().y && sized)
        return;
    mirror_.setZoom(zoom, origin, {width, height});
    gtk_widget_set_size_request(statusBar_, static_cast<int>(std::lround(screen_.width * zoom)),
                                static_cast<int>(std::lround(DeviceProfile::kStatusBarHeight * zoom)));
    gtk_widget_set_margin_top(statusBar_, static_cast<int>(origin.y));
    for (const auto& [widget, frame] : onTop_)
        putOnTop(widget, frame);
}

void GtkViewMirrorWindow::followKeyWindow() {
    keyWindowWatch_ = std::make_unique<GtkIterationWatch>(
        [this] { return ui::Window::keyWindow() && ui::Window::keyWindow() != mirror_.window(); },
        [this] { attach(*ui::Window::keyWindow()); });
}

GtkTopLayers GtkViewMirrorWindow::topLayers() {
    return {[this](GtkWidget* widget, const ui::Rect& frame) { placeOnTop(widget, frame); },
            [this](GtkWidget* widget) { removeFromTop(widget); }};
}

void GtkViewMirrorWindow::placeOnTop(GtkWidget* widget, const ui::Rect& frame) {
    // Put again, so that it lies in front of everything placed before.
    g_object_ref(widget);
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    std::erase_if(onTop_, [&](const auto& placed) { return placed.first == widget; });
    // Presses on it reach the top level's capture phase complete with their release, whatever the
    // widget itself selects.
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_fixed_put(GTK_FIXED(topLayer_), widget, 0, 0);
    onTop_.emplace_back(widget, frame);
    putOnTop(widget, frame);
    gtk_widget_show(widget);
    g_object_unref(widget);
}

// The frame in points, at the window's zoom and origin.
void GtkViewMirrorWindow::putOnTop(GtkWidget* widget, const ui::Rect& frame) {
    const double zoom = mirror_.zoom();
    const ui::Point origin = mirror_.origin();
    gtk_widget_set_size_request(widget, static_cast<int>(std::lround(frame.width * zoom)),
                                static_cast<int>(std::lround(frame.height * zoom)));
    gtk_fixed_move(GTK_FIXED(topLayer_), widget, static_cast<int>(std::lround(origin.x + frame.x * zoom)),
                   static_cast<int>(std::lround(origin.y + frame.y * zoom)));
}

void GtkViewMirrorWindow::removeFromTop(GtkWidget* widget) {
    std::erase_if(onTop_, [&](const auto& placed) { return placed.first == widget; });
    if (gtk_widget_get_parent(widget) == topLayer_)
        gtk_container_remove(GTK_CONTAINER(topLayer_), widget);
}

std::optional<ui::Point> GtkViewMirrorWindow::modelPoint(double x, double y) const {
    int cx = 0;
    int cy = 0;
    if (!gtk_widget_translate_coordinates(window_, mirror_.container(), static_cast<int>(std::floor(x)),
                                          static_cast<int>(std::floor(y)), &cx, &cy))
        return std::nullopt;
    // Whole units, with the fraction of the press inside the unit kept, then from the zoomed screen's
    // corner to points.
    const ui::Point origin = mirror_.origin();
    return ui::Point{(cx + (x - std::floor(x)) - origin.x) / mirror_.zoom(),
                     (cy + (y - std::floor(y)) - origin.y) / mirror_.zoom()};
}

bool GtkViewMirrorWindow::inStatusBar(ui::Point point) const {
    const ui::Window* model = mirror_.window();
    return model && !model->isStatusBarHidden() && point.y < DeviceProfile::kStatusBarHeight;
}

bool GtkViewMirrorWindow::pressReachesNative(ui::View& hit) const {
    for (ui::View* view = &hit; view; view = view->superview()) {
        if (dynamic_cast<ui::WebView*>(view)) {
            const GtkViewMirrorNode* node = const_cast<GtkViewMirror&>(mirror_).nodeFor(*view);
            return node && node->nativeWidget();
        }
    }
    return false;
}

void GtkViewMirrorWindow::pressed(GtkGestureMultiPress* gesture, gint, gdouble x, gdouble y, gpointer self) {
    auto* owner = static_cast<GtkViewMirrorWindow*>(self);
    owner->press_.reset();
    ui::Window* model = owner->mirror_.window();
    const auto point = owner->modelPoint(x, y);
    ui::View* hit = model && point && !owner->inStatusBar(*point) ? model->hitTest(*point) : nullptr;
    if (hit && !model->touchesBlocked() && owner->pressReachesNative(*hit)) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    if (hit && point)
        owner->press_ = Press{*point, hit->weakRef()};
}

void GtkViewMirrorWindow::released(GtkGestureMultiPress*, gint, gdouble x, gdouble y, gpointer self) {
    auto* owner = static_cast<GtkViewMirrorWindow*>(self);
    std::optional<Press> press = std::exchange(owner->press_, std::nullopt);
    ui::Window* model = owner->mirror_.window();
    const auto point = owner->modelPoint(x, y);
    if (!press || !model || !point || !press->view)
        return;
    // As a finger that slides off a button, a press let go over another view touches nothing.
    if (model->hitTest(*point) != press->view.get())
        return;
    model->touchAt(*point);
}

gboolean GtkViewMirrorWindow::deleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    auto* owner = static_cast<GtkViewMirrorWindow*>(self);
    if (!owner->closeHandler_)
        return FALSE;
    owner->closeHandler_();
    return TRUE;
}

// The window's state as the event tells it, which may come before GDK's own record of it.
gboolean GtkViewMirrorWindow::shownChanged(GtkWidget* window, GdkEvent* event, gpointer self) {
    auto* owner = static_cast<GtkViewMirrorWindow*>(self);
    if (event->type == GDK_WINDOW_STATE)
        owner->iconified_ = (event->window_state.new_window_state &
                             (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
    const bool mapped = event->type == GDK_MAP || (event->type != GDK_UNMAP && gtk_widget_get_mapped(window));
    owner->mirror_.setOnScreen(mapped && !owner->iconified_);
    return FALSE;
}

gboolean GtkViewMirrorWindow::refreshClock(gpointer self) {
    gtk_widget_queue_draw(static_cast<GtkViewMirrorWindow*>(self)->statusBar_);
    return G_SOURCE_CONTINUE;
}

void GtkViewMirrorWindow::afterPass() {
    const ui::Window* model = mirror_.window();
    gtk_widget_set_visible(statusBar_, model && !model->isStatusBarHidden());
    gtk_widget_queue_draw(statusBar_);
}

// Before system version 7 the bar is black with light text; from 7 on it lies over the app's own views
// with the text of the front-most screen's style, dark or light, as on the phone.
gboolean GtkViewMirrorWindow::drawStatusBar(GtkWidget* widget, cairo_t* cr, gpointer self) {
    const ui::Window* model = static_cast<GtkViewMirrorWindow*>(self)->mirror_.window();
    if (!model)
        return FALSE;
    const DeviceProfile& profile = model->deviceProfile();
    const bool opaque = profile.systemVersionValue() < 7;
    const bool light = opaque || model->statusBarStyle() == ui::StatusBarStyle::LightContent;
    const double zoom = static_cast<GtkViewMirrorWindow*>(self)->mirror_.zoom();
    const double width = gtk_widget_get_allocated_width(widget) / zoom;
    cairo_scale(cr, zoom, zoom);
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    std::string carrier = profile.carrierName.value_or("No SIM");
    if (model->isNetworkActivityIndicatorVisible())
        carrier += "  \u25CC";
    statusText(cr, carrier, width, 0, light);
    statusText(cr, clockText(), width, 0.5, light);
    statusText(cr, "100%", width, 1, light);
    return FALSE;
}

bool GtkViewMirrorWindow::saveScreenshot(const std::string& path, std::string* error) const {
    GdkWindow* window = gtk_widget_get_window(window_);
    if (!window || !gtk_widget_get_mapped(window_)) {
        if (error)
            *error = "the window is not on screen";
        return false;
    }
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (!pixbuf) {
        if (error)
            *error = "the window's pixels cannot be read";
        return false;
    }
    GError* failure = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &failure, nullptr);
    g_object_unref(pixbuf);
    if (!saved && error)
        *error = failure ? failure->message : "the file cannot be written";
    if (failure)
        g_error_free(failure);
    return saved;
}

}  // namespace platform
