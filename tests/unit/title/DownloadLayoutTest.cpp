/*
 * Shows the download screen in a window on three fake devices, each under two system versions, and
 * compares the frames and the first look of its views. Each round sets up its own platform, window
 * and screen and takes them down again before the next.
 */
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "support/FakePlatformTest.h"
#include "title/MaterialDLViewController.h"

using platform::ui::Rect;
using platform::ui::Transform;

namespace {

struct LayoutCase {
    const char* device;
    Rect background;
    Rect label;
    Rect progress;
};

// The interface file's phone frames of the label and the progress bar.
constexpr Rect kPhoneLabel{0, 0, 320, 480};
constexpr Rect kPhoneProgress{60, 272, 200, 2};

}  // namespace

TEST(DownloadLayoutTest, FramesFollowTheDevice) {
    // On the taller phone only the background grows, from 480 to 568; label and bar keep the phone
    // frames. The tablet has frames of its own for label and bar.
    const LayoutCase cases[] = {
        {"phone", {0, 0, 320, 480}, kPhoneLabel, kPhoneProgress},
        {"phone-4in", {0, 0, 320, 568}, kPhoneLabel, kPhoneProgress},
        {"tablet", {0, 0, 768, 1024}, {0, 0, 768, 1024}, {170, 580, 430, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        for (const char* version : {"6.1", "8.1"}) {
            SCOPED_TRACE(version);
            platform::fake::FakePlatformOptions options;
            options.resourcesDirectory = QUARLO_RESOURCES_DIR;
            platform::fake::FakePlatform fakes(options.withDevice(c.device).withSystemVersion(version));
            auto window = std::make_unique<platform::ui::Window>();
            auto owned = std::make_unique<MaterialDLViewController>();
            // The window takes over the screen below, so this reference is kept for the checks. It
            // is valid only until window.reset().
            MaterialDLViewController& screen = *owned;
            window->setRootViewController(std::move(owned));
            window->makeKeyAndVisible();
            fakes.runUntilIdle();

            // Without its views the pointers used below could be null, so a load error ends the
            // test here.
            ASSERT_FALSE(screen.viewLoadError()) << *screen.viewLoadError();
            EXPECT_TRUE(window->isStatusBarHidden());
            EXPECT_EQ(screen.downloadBackView()->frame(), c.background);
            EXPECT_EQ(screen.downloadBackView()->image(), "download_back");
            EXPECT_EQ(screen.dlLabel()->frame(), c.label);
            EXPECT_EQ(screen.dlLabel()->alpha(), 0.0);
            platform::ui::ProgressView& progress = *screen.dlProgressView();
            EXPECT_EQ(progress.frame(), c.progress);
            // The scale makes the bar three times as thick when drawn, 2 to 6 points, while the
            // frame is still expected to report 2.
            EXPECT_EQ(progress.transform(), Transform::scale(1, 3));
            EXPECT_EQ(progress.alpha(), 0.0);
            EXPECT_EQ(progress.progress(), 0.0);
            EXPECT_EQ(progress.progressTintColor(), platform::ui::Color::rgba(1.0, 0.5, 0.706, 1.0));
            // The window and its screen go while the fake platform still exists. The animator is
            // shared by the whole process, so it is cleared or the next round would inherit its
            // state.
            window.reset();
            platform::ui::Animator::shared().reset();
        }
    }
}
