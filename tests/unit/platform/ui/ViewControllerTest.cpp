/*
 * Checks the order in which controllers hear of loading, appearing, layout and disappearing while
 * screens are presented, dismissed or added as children, and when a touch reaches them. The
 * fixture shows a root controller "A" in a window; a test empties the log with `take()`, causes a
 * change and compares the entries it left. Driving the loop separates what happens at once from
 * what waits for a later turn or for the end of a transition.
 */
#include <functional>

#include "platform/ApplicationHost.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

using Log = std::vector<std::string>;

class LifeCycle : public UiTest {
  protected:
    // The window takes ownership of the controller, so `a` is only valid while it stays the root.
    // The log already holds A's first appearance when a test body starts, hence the `take()` at
    // the top of tests that look at something later.
    LifeCycle() {
        auto root = std::make_unique<RecordingController>("A", log);
        a = root.get();
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
    }

    // The log since the last call.
    Log take() { return std::exchange(log, {}); }

    // Declared before `window` and so destroyed after it: the controllers that the window owns
    // write ":released" here as they go.
    Log log;
    Window window;
    RecordingController* a = nullptr;
};

// The loop is never turned here, so loading, layout and both appearance calls have all run within
// the fixture's constructor.
TEST_F(LifeCycle, TheRootAppearsWhenTheWindowShows) {
    EXPECT_EQ(take(),
              (Log{"A:viewDidLoad", "A:viewWillAppear", "A:viewWillLayoutSubviews", "A:viewDidAppear"}));
    EXPECT_EQ(window.topViewController(), a);
    EXPECT_EQ(a->view().frame(), window.contentFrame());
}

TEST_F(LifeCycle, PresentingWithoutAnimationRunsTheCallsAtOnceAndTheCompletionLater) {
    take();
    bool completed = false;
    auto presented = std::make_unique<RecordingController>("B", log);
    RecordingController* b = presented.get();
    ASSERT_TRUE(a->presentViewController(std::move(presented), false, [&] { completed = true; }));
    // B's view is loaded before A hears anything. Both "will" calls come before both "did" calls,
    // and in each pair the screen that leaves is told first.
    EXPECT_EQ(take(), (Log{"B:viewDidLoad", "A:viewWillDisappear", "B:viewWillAppear",
                           "B:viewWillLayoutSubviews", "A:viewDidDisappear", "B:viewDidAppear"}));
    EXPECT_FALSE(completed);
    loop.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_EQ(window.topViewController(), b);
    // B's view is the window's single subview: the covered view has left the window, although A
    // stays B's presenting controller.
    ASSERT_EQ(window.subviews().size(), 1u);
    EXPECT_EQ(window.subviews()[0].get(), &b->view());
    EXPECT_EQ(b->view().frame(), window.contentFrame());
    // A controller that already presents a screen refuses a second one and returns false.
    EXPECT_FALSE(a->presentViewController(std::make_unique<ViewController>(), false));
}

TEST_F(LifeCycle, APresentedScreenDismissingItselfWithAnimationIsReleasedAfterTheTransition) {
    auto presented = std::make_unique<RecordingController>("B", log);
    RecordingController* b = presented.get();
    a->presentViewController(std::move(presented), false);
    loop.runUntilIdle();
    take();
    bool completed = false;
    // The dismissal ends with B being destroyed, so `b` must not be used once the transition is
    // over.
    ASSERT_TRUE(b->dismissViewController(true, [&] { completed = true; }));
    EXPECT_EQ(take(), (Log{"B:viewWillDisappear(animated)", "A:viewWillAppear(animated)",
                           "A:viewWillLayoutSubviews"}));
    // A point that is blocked during the transition is delivered again after it, as the last check
    // shows.
    EXPECT_EQ(window.touchAt({160, 240}).status, TouchStatus::Blocked);
    EXPECT_FALSE(a->dismissViewController(false));  // a transition runs
    // Stopping 0.01 s short shows that nothing is reported early; the next step of 0.01 s reaches
    // the full duration.
    loop.advance(ViewController::kTransitionDuration - 0.01);
    EXPECT_TRUE(take().empty());
    loop.advance(0.01);
    // The release comes after both "did" calls, so B's own `viewDidDisappear` still runs on a
    // living object.
    EXPECT_EQ(take(), (Log{"B:viewDidDisappear(animated)", "A:viewDidAppear(animated)", "B:released"}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(window.topViewController(), a);
    EXPECT_EQ(window.touchAt({160, 240}).status, TouchStatus::Delivered);
}

TEST_F(LifeCycle, AnimatedPresentationFinishesAfterTheTransition) {
    take();
    auto presented = std::make_unique<RecordingController>("B", log);
    RecordingController* b = presented.get();
    a->presentViewController(std::move(presented), true);
    EXPECT_EQ(take(), (Log{"B:viewDidLoad", "A:viewWillDisappear(animated)", "B:viewWillAppear(animated)",
                           "B:viewWillLayoutSubviews"}));
    EXPECT_EQ(b->view().frame(), window.contentFrame());  // the model holds the end value at once
    loop.advance(ViewController::kTransitionDuration);
    EXPECT_EQ(take(), (Log{"A:viewDidDisappear(animated)", "B:viewDidAppear(animated)"}));
    // As without animation, one subview is left in the window once the transition has ended.
    EXPECT_EQ(window.subviews().size(), 1u);
}

TEST_F(LifeCycle, AChildScreensViewAppearsWhenAddedAndTheParentIsLaidOutAfterItsRemoval) {
    // The child is owned by the test and not by A: adding it shows its view but hands over neither
    // the controller nor the view.
    RecordingController child("C", log);
    take();
    a->view().addSubview(child);
    EXPECT_EQ(take(), (Log{"C:viewDidLoad", "C:viewWillAppear", "C:viewDidAppear"}));
    // Runs and discards whatever adding the child left for the loop, so the layout pass found
    // below can only come from the removal.
    loop.runUntilIdle();
    take();
    EXPECT_EQ(child.view().removeFromSuperview(), nullptr);  // the child keeps its view
    EXPECT_EQ(take(), (Log{"C:viewWillDisappear", "C:viewDidDisappear"}));
    loop.runUntilIdle();
    EXPECT_EQ(take(), (Log{"A:viewWillLayoutSubviews"}));
    // The view is already loaded, so adding it a second time brings the appearance calls without
    // another `viewDidLoad`.
    a->view().addSubview(child);
    EXPECT_EQ(take(), (Log{"C:viewWillAppear", "C:viewDidAppear"}));
}

// The screens in front are laid out again after every change of the status bar's frame and whenever the
// app becomes active; a screen presented over another one takes the pass alone.
TEST_F(LifeCycle, ShownScreensAreLaidOutAfterAStatusBarChangeAndOnBecomingActive) {
    loop.runUntilIdle();
    take();
    // The cases share one window and depend on their order: showing the status bar is a change
    // only because the case before hid it.
    const struct {
        const char* what;
        std::function<void()> cause;
    } causes[] = {
        {"hide the status bar", [&] { window.setStatusBarHidden(true); }},
        {"show it again", [&] { window.setStatusBarHidden(false); }},
        {"become active",
         [&] { notifications.postNotification(ApplicationHost::kDidBecomeActiveNotification); }},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.what);
        c.cause();
        EXPECT_TRUE(take().empty());  // the pass comes on a later turn of the loop
        loop.runUntilIdle();
        EXPECT_EQ(take(), (Log{"A:viewWillLayoutSubviews"}));
    }
    ASSERT_TRUE(a->presentViewController(std::make_unique<RecordingController>("B", log), false));
    loop.runUntilIdle();
    take();
    notifications.postNotification(ApplicationHost::kDidBecomeActiveNotification);
    loop.runUntilIdle();
    EXPECT_EQ(take(), (Log{"B:viewWillLayoutSubviews"}));
}

// A touch on a view without a tap handler goes on to the controller, which logs both phases. Once
// the view has a handler, that handler takes the touch: `taps` becomes 1 and the log stays empty.
TEST_F(LifeCycle, TouchesOfTheRootViewReachTheController) {
    View& plain = a->view().add(std::make_unique<View>(Rect{0, 0, 100, 100}));
    plain.setTag(1);
    take();
    EXPECT_EQ(window.touchAt({50, 50}).status, TouchStatus::Delivered);
    EXPECT_EQ(take(), (Log{"A:touchesBegan tag:1", "A:touchesEnded tag:1"}));
    int taps = 0;
    plain.setOnTap([&] { ++taps; });
    window.touchAt({50, 50});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace platform::ui::test
