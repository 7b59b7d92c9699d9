/*
 * Checks which URLs the Linux host agrees to open and how changes of the app's state reach the
 * screen. The desktop is replaced by two functions, one saying whether a scheme has a handler and
 * one launching a URL, so no other program starts. The last test installs a set of services,
 * because windows and view controllers find the loop and the host through the installed platform.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApplicationHost.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Stands in for the desktop: every scheme has a handler, and every launch is recorded.
struct HostFixture : ::testing::Test {
    LinuxRunLoop loop;
    NotificationCenter notifications;
    std::vector<std::string> launched;
    // Comes last because it takes the loop and the notification center, and its launch function
    // writes to the list above.
    LinuxApplicationHost host{loop,
                              notifications,
                              {[](const std::string&) { return true; },
                               [this](const std::string& url) {
                                   launched.push_back(url);
                                   return true;
                               }}};
};

}  // namespace

TEST_F(HostFixture, OpensOnlyWebAddressesAndRegisteredSchemes) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/app/id123", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"otherapp://", false},
        {"quarlo://?accd=1", false},
        {"no scheme at all", false},
        {"://example.com", false},
        {"http://example.com/\nsecond", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(host.openURL(c.url), c.opens) << c.url;
    }
    // Only the two accepted addresses reached the launcher; refused ones must be stopped before
    // it.
    EXPECT_EQ(launched, (std::vector<std::string>{"http://example.com/", "HTTPS://example.com/app/id123"}));
    // Registered in mixed case and opened in lower case, so the comparison ignores case here as
    // well.
    host.registerScheme("OtherApp");
    EXPECT_TRUE(host.openURL("otherapp://"));
    EXPECT_EQ(host.openedUrls().back(), "otherapp://");
}

TEST(LinuxApplicationHost, CannotOpenWithoutAHandlerOrWhenTheLaunchFails) {
    LinuxRunLoop loop;
    NotificationCenter notifications;
    LinuxApplicationHost host(loop, notifications,
                              {[](const std::string& scheme) { return scheme == "https"; },
                               [](const std::string&) { return false; }});
    // Registering a scheme is not enough: the desktop must also have a handler for it, and this
    // one knows only https.
    host.registerScheme("otherapp");
    EXPECT_FALSE(host.canOpenURL("otherapp://"));
    EXPECT_TRUE(host.canOpenURL("https://example.com"));
    // A URL that can be opened may still fail to launch. The call then returns false and the URL
    // is not recorded as opened.
    EXPECT_FALSE(host.openURL("https://example.com"));
    EXPECT_TRUE(host.openedUrls().empty());
    // With neither function given, the host must answer false; calling an empty std::function
    // would throw.
    LinuxApplicationHost empty(loop, notifications, {});
    EXPECT_FALSE(empty.canOpenURL("https://example.com"));
    EXPECT_FALSE(empty.openURL("https://example.com"));
}

namespace {

class LayoutCounting : public ui::ViewController {
  public:
    void viewWillLayoutSubviews() override { ++passes; }
    int passes = 0;
};

}  // namespace

// On GLib's loop, as on the fake one, the screen in front is laid out again once the app has become
// active and after a change of the status bar.
TEST_F(HostFixture, BecomingActiveAndStatusBarChangesLayTheScreenOutAgain) {
    Services services;
    services.runLoop = &loop;
    services.notificationCenter = &notifications;
    services.applicationHost = &host;
    // The table holds pointers to objects of this test, so it is replaced by an empty one at the
    // end, after the window has gone.
    install(services);
    {
        ui::Window window;
        auto root = std::make_unique<LayoutCounting>();
        // Taken before the move below, since the window then owns the controller and the local
        // pointer is null.
        LayoutCounting& screen = *root;
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
        ASSERT_TRUE(loop.runUntilIdle(5));
        // Showing the window lays it out some number of times, so later counts are compared with
        // this one.
        const int shown = screen.passes;
        ASSERT_TRUE(host.launch({}));
        ASSERT_TRUE(host.becomeActive());
        ASSERT_TRUE(loop.runUntilIdle(5));
        // Launching and becoming active together cost exactly one more pass.
        EXPECT_EQ(screen.passes, shown + 1);
        window.setStatusBarHidden(true);
        ASSERT_TRUE(loop.runUntilIdle(5));
        EXPECT_EQ(screen.passes, shown + 2);
    }
    install(Services{});
}
