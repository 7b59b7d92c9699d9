#include "platform/gtk/GtkViewMirrorWindow.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "platform/DeviceProfile.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr double kStatusFontSize = 12;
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
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay_), mirror_.container());
    statusBar_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(statusBar_, -1, static_cast<int>(DeviceProfile::kStatusBarHeight));
    gtk_widget_set_valign(statusBar_, GTK_ALIGN_START);
    gtk_widget_set_halign(statusBar_, GTK_ALIGN_FILL);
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
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(statusBar_, this);
    g_object_unref(gesture_);
    // Widgets of the engines on the top layer and the mirror's container go with their owners.
    GList* onTop = gtk_container_get_children(GTK_CONTAINER(topLayer_));
    for (GList* item = onTop; item; item = item->next)
        gtk_container_remove(GTK_CONTAINER(topLayer_), GTK_WIDGET(item->data));
    g_list_free(onTop);
    if (gtk_widget_get_parent(mirror_.container()) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), mirror_.container());
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void GtkViewMirrorWindow::attach(ui::Window& window) {
    const Size screen = window.screenSize();
    gtk_widget_set_size_request(overlay_, static_cast<int>(screen.width), static_cast<int>(screen.height));
    mirror_.attach(window);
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
    // Presses on it reach the top level's capture phase complete with their release, whatever the
    // widget itself selects.
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_widget_set_size_request(widget, static_cast<int>(std::lround(frame.width)),
                                static_cast<int>(std::lround(frame.height)));
    gtk_fixed_put(GTK_FIXED(topLayer_), widget, static_cast<int>(std::lround(frame.x)),
                  static_cast<int>(std::lround(frame.y)));
    gtk_widget_show(widget);
    g_object_unref(widget);
}

void GtkViewMirrorWindow::removeFromTop(GtkWidget* widget) {
    if (gtk_widget_get_parent(widget) == topLayer_)
        gtk_container_remove(GTK_CONTAINER(topLayer_), widget);
}

std::optional<ui::Point> GtkViewMirrorWindow::modelPoint(double x, double y) const {
    int cx = 0;
    int cy = 0;
    if (!gtk_widget_translate_coordinates(window_, mirror_.container(), static_cast<int>(std::floor(x)),
                                          static_cast<int>(std::floor(y)), &cx, &cy))
        return std::nullopt;
    // Whole points, with the fraction of the press inside the point kept.
    return ui::Point{cx + (x - std::floor(x)), cy + (y - std::floor(y))};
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
    const double width = gtk_widget_get_allocated_width(widget);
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
