/*
 * Draws a dimming mask with a turning ring over the window and holds back input while it is up.
 * show() blocks the key window's touches, places the mask through the layers and starts a tick
 * callback; each tick derives the ring's angle from the frame clock and queues a redraw, which
 * drawMask() paints. dismiss() undoes these steps, and showing_ makes a repeated call of either do
 * nothing.
 */
#include "platform/gtk/GtkProgressOverlay.h"

#include <cmath>

#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr double kBoxSize = 80;
constexpr double kRingRadius = 22;
constexpr double kTurnsPerSecond = 1;

void setColor(cairo_t* cr, const ui::Color& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

}  // namespace

GtkProgressOverlay::GtkProgressOverlay(GtkTopLayers& layers) : layers_(layers) {
    // The sunk reference belongs to the overlay, so the mask survives its removal from the layers
    // and can be shown again.
    mask_ = GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()));
    // Every click on the mask ends there, so nothing beneath it is reached.
    gtk_widget_add_events(mask_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_TOUCH_MASK);
    g_signal_connect(mask_, "draw", G_CALLBACK(drawMask), this);
    for (const char* event : {"button-press-event", "button-release-event", "touch-event"})
        g_signal_connect(mask_, event, G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) { return TRUE; }),
                         nullptr);
}

GtkProgressOverlay::~GtkProgressOverlay() {
    dismiss();
    // Only the draw handler carries the overlay as its data; the click handlers get null and touch
    // no overlay state.
    g_signal_handlers_disconnect_by_data(mask_, this);
    g_object_unref(mask_);
}

void GtkProgressOverlay::show() {
    if (showing_)
        return;
    showing_ = true;
    if (ui::Window* window = ui::Window::keyWindow()) {
        touchBlock_ = window->blockTouches([] { return true; });
        if (layers_.place)
            layers_.place(mask_, {0, 0, window->screenSize().width, window->screenSize().height});
    }
    gtk_widget_show(mask_);
    tickId_ = gtk_widget_add_tick_callback(mask_, tick, this, nullptr);
}

void GtkProgressOverlay::dismiss() {
    if (!showing_)
        return;
    showing_ = false;
    touchBlock_.reset();
    if (tickId_)
        gtk_widget_remove_tick_callback(mask_, tickId_);
    tickId_ = 0;
    gtk_widget_hide(mask_);
    if (layers_.remove)
        layers_.remove(mask_);
}

void GtkProgressOverlay::setStyle(const Style& style) {
    style_ = style;
    gtk_widget_queue_draw(mask_);
}

gboolean GtkProgressOverlay::tick(GtkWidget* widget, GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<GtkProgressOverlay*>(data);
    const double seconds = static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / G_USEC_PER_SEC;
    // The angle follows the clock and not a count of frames, so dropped frames do not slow the
    // ring: at 12.25 s the fraction 0.25 gives a quarter turn.
    self->angle_ = std::fmod(seconds * kTurnsPerSecond, 1.0) * 2 * M_PI;
    gtk_widget_queue_draw(widget);
    return G_SOURCE_CONTINUE;
}

gboolean GtkProgressOverlay::drawMask(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkProgressOverlay*>(data);
    const double width = gtk_widget_get_allocated_width(widget);
    const double height = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_paint(cr);
    const double x = (width - kBoxSize) / 2, y = (height - kBoxSize) / 2;
    setColor(cr, self->style_.background);
    cairo_rectangle(cr, x, y, kBoxSize, kBoxSize);
    cairo_fill(cr);
    setColor(cr, self->style_.foreground);
    cairo_set_line_width(cr, self->style_.ringThickness);
    // The arc spans three quarters of a circle; the gap is what makes the turning visible.
    cairo_arc(cr, width / 2, height / 2, kRingRadius, self->angle_, self->angle_ + 1.5 * M_PI);
    cairo_stroke(cr);
    return TRUE;
}

}  // namespace platform
