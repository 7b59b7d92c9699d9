#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/gtk/GtkViewMirrorWindow.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TempFolder.h"

namespace shelltest {

// Runs GLib's default main context (GTK's events and the platform's loop) until the predicate holds or
// the real time is up; true when it held. The loop wakes for events, never on a schedule of its own
// beyond a short bound on each wait.
bool waitUntil(const std::function<bool()>& predicate, double seconds = 10);

// Real input through the X server (XTest), so that events take the path a user's do. Points are in the
// widget's own coordinates.
bool clickWidget(GtkWidget* widget, int x, int y);
bool clickWidgetCentre(GtkWidget* widget);
// A click of the secondary button, which asks for a context menu.
bool rightClickWidget(GtkWidget* widget, int x, int y);
// Presses at one point, moves with the button held and lets go at the other.
bool dragWidget(GtkWidget* widget, int fromX, int fromY, int toX, int toY);
bool pressAndReleaseKey(unsigned keysym);
// A click at a point of the X screen, in pixels.
bool clickScreen(int x, int y);
// The largest shown top level of another program, by the name of its window class; its place on the X
// screen in pixels.
std::optional<GdkRectangle> findToplevel(const std::string& className);
// Gives the keyboard focus to no window of this process, as clicking another application would.
bool dropFocus();

// The colour of one pixel of a picture, 0..255 each.
struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool near(int r, int g, int b, int tolerance = 24) const;
};
std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// A picture of the window as it is on screen.
class Screenshot {
  public:
    explicit Screenshot(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {}
    ~Screenshot();
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    bool valid() const { return pixbuf_ != nullptr; }
    int width() const;
    int height() const;
    Pixel at(int x, int y) const;
    // How many pixels of the rectangle are dark (each component under 100).
    int darkPixels(int x, int y, int width, int height) const;

  private:
    GdkPixbuf* pixbuf_;
};

// A widget's allocation relative to its top level.
GdkRectangle allocationInToplevel(GtkWidget* widget);

// The Linux platform in a fresh folder, one model window with a root screen, and the top level that
// mirrors it, shown. Tests add views to root().view().
class ShellTest : public ::testing::Test {
  protected:
    ShellTest();
    ~ShellTest() override;

    platform::DeviceProfile profile() const;
    // A new model window with an empty root screen (the fixture makes one with profile()).
    void makeWindow(const platform::DeviceProfile& profile);
    // Shows the top level that mirrors the window and waits until the mirror shows the model.
    void showShell();
    // Waits until the mirror has caught up with every change so far.
    bool waitSettled();
    // The window's iconified state as GDK reports it, whatever the window manager does.
    void iconify(bool iconified);
    // The shell's window as it is on screen now.
    std::unique_ptr<Screenshot> screenshot();

    platform::LinuxPlatform& linux() { return *platform_; }
    platform::ui::Window& window() { return *window_; }
    platform::ui::ViewController& root() { return *root_; }
    platform::GtkViewMirrorWindow& shell() { return *shell_; }
    platform::GtkViewMirror& mirror() { return shell_->mirror(); }
    const std::string& folder() const { return folder_.path(); }

  private:
    testsupport::TempFolder folder_;
    std::unique_ptr<platform::LinuxPlatform> platform_;
    std::unique_ptr<platform::ui::Window> window_;
    platform::ui::ViewController* root_ = nullptr;
    std::unique_ptr<platform::GtkViewMirrorWindow> shell_;
};

}  // namespace shelltest
