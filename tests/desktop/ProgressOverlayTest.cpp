/*
 * Runs the GTK overlay and the headless one through the interface they share and checks the same
 * behaviour in both: a shown overlay blocks the window's touches, and one dismiss undoes repeated
 * shows. For GTK it also records the callbacks that place and remove the layer, and checks that a
 * style is kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WebViewGtkHarness.h"
#include "platform/gtk/GtkProgressOverlay.h"
#include "platform/linux/HeadlessProgressOverlay.h"
#include "platform/ui/Window.h"

namespace desktoptest {
namespace {

TEST(ProgressOverlayTest, ShownOverlayBlocksTouchesUntilOneDismiss) {
    testsupport::TempFolder folder;
    platform::LinuxPlatformOptions options;
    options.dataRoot = folder.path();
    platform::LinuxPlatform platform(options);
    platform::ui::Window window;
    window.makeKeyAndVisible();
    std::vector<std::string> layers;
    platform::GtkTopLayers top{[&](GtkWidget*, const platform::ui::Rect&) { layers.push_back("place"); },
                               [&](GtkWidget*) { layers.push_back("remove"); }};
    platform::GtkProgressOverlay gtk(top);
    platform::HeadlessProgressOverlay headless;
    for (platform::ProgressOverlay* overlay : {static_cast<platform::ProgressOverlay*>(&gtk),
                                               static_cast<platform::ProgressOverlay*>(&headless)}) {
        overlay->show();
        overlay->show();
        EXPECT_TRUE(overlay->isShowing());
        EXPECT_TRUE(window.touchesBlocked());
        overlay->dismiss();
        EXPECT_FALSE(overlay->isShowing());
        EXPECT_FALSE(window.touchesBlocked());
    }
    // The second show placed no further layer, so two shows and one dismiss leave one entry of
    // each kind. Both come from the GTK overlay, as the headless one was given no callbacks.
    EXPECT_EQ(layers, (std::vector<std::string>{"place", "remove"}));
    gtk.setStyle({platform::ui::Color::black(), platform::ui::Color::white(), 6});
    EXPECT_EQ(gtk.style().ringThickness, 6);
}

}  // namespace
}  // namespace desktoptest
