/*
 * Lets a test act on a mirrored window as a user would and observe the outcome. Input is sent to
 * the X server and comes back as ordinary events, so it takes effect only while the main loop
 * runs; tests therefore follow each action with waitUntil. Widget points are turned into screen
 * pixels before anything is sent. The fixture builds the platform and a model window, attaches a
 * mirror on request, and tears them down in a fixed order. Pictures go through a PNG in the
 * fixture's folder and are read back for pixel checks.
 */
#include "ShellTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cstdlib>

#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/ui/Animator.h"

namespace shelltest {

namespace {

// Each wait for an event is bounded by this, so a deadline is noticed even when nothing happens.
constexpr guint kWakeMilliseconds = 50;

// Null without a default display or when GDK runs on another backend such as Wayland; the input
// functions then return false without sending anything.
Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

}  // namespace

bool waitUntil(const std::function<bool()>& predicate, double seconds) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    // The callback does nothing; its timer only makes the blocking iteration below return. Without
    // it a quiet loop could sleep past the deadline.
    const guint wake = g_timeout_add(
        kWakeMilliseconds, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked before the loop runs, so a condition that already holds returns at once with no
    // event handled. It is checked again after each iteration, so it must bear being called many
    // times.
    bool held = predicate();
    while (!held && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = predicate();
    }
    g_source_remove(wake);
    return held;
}

// Each channel is compared by itself. With tolerance 24, a red of 231 is near 255 and 230 is not,
// however well green and blue match.
bool Pixel::near(int r, int g, int b, int tolerance) const {
    return std::abs(red - r) <= tolerance && std::abs(green - g) <= tolerance &&
           std::abs(blue - b) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
    return out << "rgb(" << pixel.red << "," << pixel.green << "," << pixel.blue << ")";
}

Screenshot::~Screenshot() {
    if (pixbuf_)
        g_object_unref(pixbuf_);
}

int Screenshot::width() const {
    return gdk_pixbuf_get_width(pixbuf_);
}

int Screenshot::height() const {
    return gdk_pixbuf_get_height(pixbuf_);
}

Pixel Screenshot::at(int x, int y) const {
    // A point outside the picture, or a picture that was not taken, gives -1 in each channel, a
    // value no real pixel has.
    if (!pixbuf_ || x < 0 || y < 0 || x >= width() || y >= height())
        return {-1, -1, -1};
    // Rows may be padded, so the step down is the rowstride, not width times channels. The channel
    // count covers pictures with and without alpha; alpha itself is dropped.
    const guchar* row = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_);
    const guchar* pixel = row + x * gdk_pixbuf_get_n_channels(pixbuf_);
    return {pixel[0], pixel[1], pixel[2]};
}

int Screenshot::darkPixels(int x, int y, int w, int h) const {
    int dark = 0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const Pixel p = at(i, j);
            // The test for red >= 0 leaves out points beyond the picture, whose -1 would otherwise
            // count as dark.
            dark += p.red >= 0 && p.red < 100 && p.green < 100 && p.blue < 100 ? 1 : 0;
        }
    }
    return dark;
}

GdkRectangle allocationInToplevel(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int x = 0;
    int y = 0;
    // The allocation's own x and y are relative to a GDK window that need not be the top level's,
    // so the widget's corner is translated instead.
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
    return {x, y, allocation.width, allocation.height};
}

// The point of the X screen, in pixels, under a point of a widget.
static bool screenPoint(GtkWidget* widget, int x, int y, int& sx, int& sy) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    int wx = 0;
    int wy = 0;
    // Fails before the top level is realized, when it has no GDK window and so no place on the
    // screen.
    if (!window || !gtk_widget_translate_coordinates(widget, top, x, y, &wx, &wy))
        return false;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(window, &ox, &oy);
    // GDK's units are points; the X server's are pixels.
    const int scale = gdk_window_get_scale_factor(window);
    // With the origin at (10, 20), the point (5, 5) and scale 2, this gives (30, 50).
    sx = (ox + wx) * scale;
    sy = (oy + wy) * scale;
    return true;
}

bool clickWidget(GtkWidget* widget, int x, int y) {
    return dragWidget(widget, x, y, x, y);
}

bool dragWidget(GtkWidget* widget, int fromX, int fromY, int toX, int toY) {
    Display* display = xDisplay();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both ends are worked out before the first event goes out, so a failure never leaves the
    // button pressed.
    if (!display || !screenPoint(widget, fromX, fromY, x1, y1) || !screenPoint(widget, toX, toY, x2, y2))
        return false;
    XTestFakeMotionEvent(display, -1, x1, y1, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // A click comes here with equal ends and gets no motion between press and release.
    if (x2 != x1 || y2 != y1)
        XTestFakeMotionEvent(display, -1, x2, y2, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Sends the requests without waiting for their effect; true means sent, not that a widget has
    // reacted.
    XFlush(display);
    return true;
}

// A press and release of the button at a point of the X screen, in pixels.
static bool clickButtonAt(unsigned button, int x, int y) {
    Display* display = xDisplay();
    if (!display)
        return false;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    return true;
}

bool rightClickWidget(GtkWidget* widget, int x, int y) {
    int sx = 0, sy = 0;
    return screenPoint(widget, x, y, sx, sy) && clickButtonAt(3, sx, sy);
}

bool clickWidgetCentre(GtkWidget* widget) {
    return clickWidget(widget, gtk_widget_get_allocated_width(widget) / 2,
                       gtk_widget_get_allocated_height(widget) / 2);
}

bool pressAndReleaseKey(unsigned keysym) {
    Display* display = xDisplay();
    if (!display)
        return false;
    // XTest takes key codes, not symbols. No modifier is pressed along with the key, and the
    // events go to whichever window has the focus.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return true;
}

bool clickScreen(int x, int y) {
    return clickButtonAt(1, x, y);
}

// Whether the window is shown and of the class; its area when it is.
static long shownArea(Display* display, Window window, const std::string& className) {
    XWindowAttributes attributes{};
    XClassHint hint{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        !XGetClassHint(display, window, &hint))
        return 0;
    // Compared with the first of the two strings in WM_CLASS; res_class is fetched only to be
    // freed.
    const bool named = hint.res_name && className == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return named ? static_cast<long>(attributes.width) * attributes.height : 0;
}

std::optional<GdkRectangle> findToplevel(const std::string& className) {
    Display* display = xDisplay();
    Window root = display ? DefaultRootWindow(display) : 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!display || !XQueryTree(display, root, &root, &parent, &children, &count))
        return std::nullopt;
    Window best = 0;
    long bestArea = 0;
    for (unsigned i = 0; i < count; ++i) {
        // A window that is hidden or has another name has area 0 and so never beats the starting
        // value. Among equal areas the first one listed stays.
        if (const long area = shownArea(display, children[i], className); area > bestArea) {
            best = children[i];
            bestArea = area;
        }
    }
    XFree(children);
    if (!best)
        return std::nullopt;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, best, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Attributes give a position relative to the parent and without the border, so the inner
    // corner is translated to the root.
    XTranslateCoordinates(display, best, root, 0, 0, &x, &y, &child);
    return GdkRectangle{x, y, attributes.width, attributes.height};
}

bool dropFocus() {
    Display* display = xDisplay();
    if (!display)
        return false;
    // With the focus on None the server discards key events until some window is given the focus
    // again.
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XFlush(display);
    return true;
}

ShellTest::ShellTest() {
    platform::LinuxPlatformOptions options;
    options.dataRoot = folder_.path();
    options.resourcesDirectory = QUARLO_RESOURCES_DIR;
    options.deviceProfile = profile();
    platform_ = std::make_unique<platform::LinuxPlatform>(options);
    makeWindow(profile());
}

ShellTest::~ShellTest() {
    // The mirror goes first because it is attached to the window, and the platform last, after the
    // shared state is cleared. The folder is a member, so it outlives this body and the queued
    // work run at its end.
    shell_.reset();
    window_.reset();
    platform::ui::Animator::shared().reset();
    platform::ProgramState::reset();
    platform_.reset();
    // Widgets destroyed above may still have work queued on the loop.
    for (int turns = 0; turns < 1000 && g_main_context_iteration(nullptr, FALSE); ++turns) {
    }
}

platform::DeviceProfile ShellTest::profile() const {
    // A copy is changed, so the named profile keeps its own scale.
    platform::DeviceProfile phone = *platform::DeviceProfile::named("phone");
    phone.scale = 1;
    return phone;
}

void ShellTest::makeWindow(const platform::DeviceProfile& profile) {
    window_ = std::make_unique<platform::ui::Window>(profile);
    auto controller = std::make_unique<platform::ui::ViewController>();
    // Taken before the move empties the pointer. root_ owns nothing, and calling this again points
    // it at the new window's controller.
    root_ = controller.get();
    window_->setRootViewController(std::move(controller));
    window_->makeKeyAndVisible();
}

void ShellTest::showShell() {
    shell_ = std::make_unique<platform::GtkViewMirrorWindow>();
    shell_->attach(*window_);
    gtk_window_present(shell_->window());
    // ASSERT_TRUE returns from the function it stands in, which is why this one returns void.
    ASSERT_TRUE(waitUntil([this] { return gtk_widget_get_mapped(GTK_WIDGET(shell_->window())); }));
    ASSERT_TRUE(waitSettled());
}

void ShellTest::iconify(bool iconified) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    // Freeing the event drops a reference to its window, so one is added here. The event is handed
    // straight to GTK and handled before this returns.
    event->window_state.window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(shell_->window()))));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = iconified ? GDK_WINDOW_STATE_ICONIFIED : GdkWindowState(0);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

bool ShellTest::waitSettled() {
    // A pass is due on the next frame after a change; the allocation follows in the same frame.
    return waitUntil(
        [this] { return mirror().settled() && gtk_widget_get_mapped(GTK_WIDGET(shell_->window())); });
}

std::unique_ptr<Screenshot> ShellTest::screenshot() {
    // The picture shows the window after a paint that followed every change so far.
    GtkWidget* top = GTK_WIDGET(shell_->window());
    GdkFrameClock* clock = gtk_widget_get_frame_clock(top);
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint",
                                                    G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    // Forces a paint even when nothing has changed; otherwise the wait for after-paint could run
    // out.
    gtk_widget_queue_draw(top);
    const bool settled = waitSettled() && waitUntil([&] { return painted; });
    // The handler writes to a local variable, so it is removed before any return.
    g_signal_handler_disconnect(clock, handler);
    const std::string path = folder_ / "screen.png";
    if (!settled)
        return std::make_unique<Screenshot>(nullptr);
    if (!shell_->saveScreenshot(path))
        return std::make_unique<Screenshot>(nullptr);
    // The caller always gets an object; after a failed wait, save or load it holds null and
    // valid() is false. The pixels are in memory, so a later picture may reuse the path.
    return std::make_unique<Screenshot>(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
}

}  // namespace shelltest
