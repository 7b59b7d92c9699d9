/*
 * Checks how a window fits its root view around the status bar and where it sends touches. The
 * status bar tests compare frames before and after the bar changes. The touch tests put a button
 * into a recording controller's view and touch either a point (`touchAt`) or a given view
 * (`tapView`). They read the returned status for the outcome, and the shared log for which actions
 * and controller callbacks really ran.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

class StatusBar : public UiTest {};

// With the bar shown the application frame is 568 - 20 = 548 high under both system versions. The
// root view differs: under 8.1 it covers the whole window and lies beneath the bar, under 6.1.4 it
// starts at y = 20 and is 548 high. With the bar hidden all frames are equal.
TEST_F(StatusBar, TheApplicationFrameLosesTwentyPointsWhileTheBarShows) {
    struct Case {
        const char* systemVersion;
        bool hidden;
        Rect applicationFrame;
        Rect rootFrame;
    };
    const Case cases[] = {
        {"8.1", false, {0, 20, 320, 548}, {0, 0, 320, 568}},
        {"8.1", true, {0, 0, 320, 568}, {0, 0, 320, 568}},
        {"6.1.4", false, {0, 20, 320, 548}, {0, 20, 320, 548}},
        {"6.1.4", true, {0, 0, 320, 568}, {0, 0, 320, 568}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.systemVersion) + (c.hidden ? " hidden" : " shown"));
        DeviceProfile profile = *DeviceProfile::named("phone-4in");
        profile.systemVersion = c.systemVersion;
        // Comes before the window is made, so that each case has a new window built for its own
        // profile.
        install(profile);
        Window window;
        window.setRootViewController(std::make_unique<ViewController>());
        window.makeKeyAndVisible();
        // The window is already visible here and the loop is not turned afterwards, so both frames
        // must follow the change at once.
        window.setStatusBarHidden(c.hidden);
        EXPECT_EQ(window.applicationFrame(), c.applicationFrame);
        EXPECT_EQ(window.rootViewController()->view().frame(), c.rootFrame);
    }
}

TEST_F(StatusBar, ObserversOfTheComingChangeStillSeeTheOldFrame) {
    Window window;
    std::vector<Rect> seen;
    auto will = notifications.addObserver(Window::kWillChangeStatusBarFrameNotification,
                                          [&] { seen.push_back(window.applicationFrame()); });
    auto did = notifications.addObserver(Window::kDidChangeStatusBarFrameNotification,
                                         [&] { seen.push_back(window.applicationFrame()); });
    window.setStatusBarHidden(true);
    window.setStatusBarHidden(true);  // no change, no notification
    // The first entry is from the coming change, with 480 - 20 = 460 points left under the bar;
    // the second is from the finished one, with the full 480.
    EXPECT_EQ(seen, (std::vector<Rect>{{0, 20, 320, 460}, {0, 0, 320, 480}}));
}

class Touches : public UiTest {
  protected:
    Touches() {
        auto root = std::make_unique<RecordingController>("Screen", log);
        screen = root.get();
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
        button = &screen->view().add(std::make_unique<Button>(Rect{0, 0, 100, 50}));
        // The button has two kinds of action. The name is looked up in the controller's bindings,
        // while `addTouchUpInside` attaches code directly; when the button fires, the bound action
        // runs first.
        button->setActionName("tapButton");
        screen->bindAction("tapButton", [this] { log.push_back("bound action"); });
        button->addTouchUpInside([this] { log.push_back("code action"); });
        // Drops the entries of the screen's own appearance, so tests see only what their touches
        // cause.
        log.clear();
    }

    std::vector<std::string> log;
    Window window;
    RecordingController* screen = nullptr;
    Button* button = nullptr;
};

TEST_F(Touches, AnEnabledButtonFiresItsActionsAndADisabledOnePassesTheTouchOn) {
    EXPECT_EQ(window.touchAt({50, 25}).status, TouchStatus::ButtonFired);
    EXPECT_EQ(log, (std::vector<std::string>{"bound action", "code action"}));
    EXPECT_FALSE(button->isHighlighted());
    log.clear();
    button->setEnabled(false);
    const TouchResult result = window.touchAt({50, 25});
    // The result still names the button as the view that was hit, but the touch goes on to the
    // controller, which logs both phases, and neither action runs.
    EXPECT_EQ(result.status, TouchStatus::ButtonDisabled);
    EXPECT_EQ(result.hitView, "Button");
    EXPECT_EQ(log, (std::vector<std::string>{"Screen:touchesBegan tag:0", "Screen:touchesEnded tag:0"}));
}

// Views added later lie on top. The label covers the button exactly and still lets the touch
// through, so the button fires; the plain view covers the same area and takes the touch.
TEST_F(Touches, ALabelOverAButtonLetsTheTouchThroughButACoveringViewDoesNot) {
    auto& label = screen->view().add(std::make_unique<Label>(Rect{0, 0, 100, 50}));
    EXPECT_EQ(window.tapView(*button).status, TouchStatus::ButtonFired);
    EXPECT_EQ(window.tapView(label).status, TouchStatus::OtherViewHit);  // a label takes no touches itself
    auto& cover = screen->view().add(std::make_unique<View>(Rect{0, 0, 320, 480}));
    cover.setOutletName("cover");
    // The tap above ran the button's actions. After this, an empty log proves that `tapView`
    // delivers nothing when another view is in the way: not to the button and not to the
    // controller.
    log.clear();
    const TouchResult result = window.tapView(*button);
    EXPECT_EQ(result.status, TouchStatus::OtherViewHit);
    EXPECT_EQ(result.view.get(), &cover);
    EXPECT_EQ(result.hitView, "View cover");
    EXPECT_TRUE(log.empty());
}

TEST_F(Touches, AlertsAndBlockersKeepTouchesFromTheViews) {
    const AlertId alert = alerts.show("t", "m", {"OK"});
    EXPECT_EQ(window.touchAt({50, 25}).status, TouchStatus::Blocked);
    // The alert has to go first, or the next Blocked could come from it and not from the blocker.
    alerts.dismiss(alert);
    bool overlay = true;
    auto blocker = window.blockTouches([&] { return overlay; });
    EXPECT_EQ(window.tapView(*button).status, TouchStatus::Blocked);
    // Ending the handle lifts the block although the condition would still answer true.
    blocker.reset();
    EXPECT_EQ(window.tapView(*button).status, TouchStatus::ButtonFired);
    // x = 500 lies outside the window, which is 320 points wide.
    EXPECT_EQ(window.touchAt({500, 25}).status, TouchStatus::NothingHit);
}

TEST_F(Touches, AnActionMayReleaseItsOwnButton) {
    // Removes only the actions added in code; the bound one stays and still appears first in the
    // log.
    button->removeAllTouchUpInside();
    // Taking the button out of its parent destroys it while its actions are being run. The second
    // action must run all the same, so firing cannot rely on the button or on a list kept inside
    // it. Afterwards `result.view` is empty and `button` dangles.
    button->addTouchUpInside([this] { button->removeFromSuperview(); });
    button->addTouchUpInside([this] { log.push_back("second action"); });
    const TouchResult result = window.tapView(*button);
    EXPECT_EQ(result.status, TouchStatus::ButtonFired);
    EXPECT_FALSE(result.view);
    EXPECT_EQ(log, (std::vector<std::string>{"bound action", "second action"}));
    EXPECT_TRUE(screen->view().subviews().empty());
}

}  // namespace
}  // namespace platform::ui::test
