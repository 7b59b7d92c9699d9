/*
 * Checks how View::animate applies changes, blocks touches, reports to observers and calls
 * completions. The fixture puts one transparent button in a visible window, and the tests move
 * time by hand with loop.advance, so each end time is exact. Running animations are read from the
 * shared Animator, whose active list empties as they end.
 */
#include <optional>

#include "platform/ui/Button.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

class Animation : public UiTest {
  protected:
    Animation() {
        auto root = std::make_unique<ViewController>();
        // The raw pointer is taken before the move, because the window owns the controller
        // afterwards.
        controller = root.get();
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
        button = &controller->view().add(std::make_unique<Button>(Rect{10, 10, 100, 40}));
        // Starting at 0 gives the tests a real change to record when they set alpha to 1.
        button->setAlpha(0);
        button->addTouchUpInside([this] { ++taps; });
    }

    Window window;
    ViewController* controller = nullptr;
    Button* button = nullptr;
    int taps = 0;
};

TEST_F(Animation, SetsValuesAtOnceAndEndsAfterDelayAndDurationWithoutTouchesMeanwhile) {
    std::optional<bool> finished;
    double endedAt = 0;
    // The duration comes first and the delay second, so the end is due at 0.25 + 0.5 = 0.75.
    View::animate(
        0.5, 0.25, [&] { button->setAlpha(1); },
        [&](bool done) {
            finished = done;
            endedAt = loop.elapsed();
        });
    // The new value is readable at once; only the record still knows the value it started from.
    EXPECT_EQ(button->alpha(), 1);
    EXPECT_TRUE(button->isInAnimation());
    ASSERT_EQ(Animator::shared().active().size(), 1u);
    // This reference points into the active list, so it is used only before time moves on and the
    // animation ends.
    const AnimationRecord& record = *Animator::shared().active().front();
    EXPECT_EQ(record.delay, 0.25);
    EXPECT_EQ(record.duration, 0.5);
    ASSERT_EQ(record.changes.size(), 1u);
    EXPECT_EQ(std::get<double>(record.changes[0].from), 0);
    EXPECT_EQ(std::get<double>(record.changes[0].to), 1);

    // The animating button is passed over, so this tap must not count. The final check of taps
    // against 1 relies on that.
    EXPECT_EQ(window.tapView(*button).status, TouchStatus::OtherViewHit);
    loop.advance(0.7);
    // An empty optional means the completion has not run at all, which differs from a completion
    // that ran with false.
    EXPECT_FALSE(finished);
    loop.advance(0.05);
    EXPECT_EQ(finished, true);
    EXPECT_DOUBLE_EQ(endedAt, 0.75);
    EXPECT_FALSE(button->isInAnimation());
    EXPECT_TRUE(Animator::shared().active().empty());
    EXPECT_EQ(window.tapView(*button).status, TouchStatus::ButtonFired);
    EXPECT_EQ(taps, 1);
}

TEST_F(Animation, AnAnimationThatChangesNothingIsStillAPause) {
    bool finished = false;
    View::animate(
        0.5, [&] { button->setAlpha(button->alpha()); }, [&](bool) { finished = true; });
    // Running the loop until idle does not end the pause; only the full 0.5 does.
    loop.runUntilIdle();
    EXPECT_FALSE(finished);
    loop.advance(0.5);
    EXPECT_TRUE(finished);
}

TEST_F(Animation, ARemovedViewStillCompletesAndAReleasedControllerIsNotCalledBack) {
    std::vector<std::string> log;
    auto screen = std::make_unique<RecordingController>("Screen", log);
    View& panel = screen->view().add(std::make_unique<View>(Rect{0, 0, 10, 10}));
    bool viewCompletion = false;
    bool guardedCompletion = false;
    View::animate(
        0.3,
        [&] {
            panel.setFrame({5, 5, 10, 10});
        },
        [&](bool done) { viewCompletion = done; });
    // The guarded completion is dropped once its controller is gone. The unguarded one above
    // captures only a local of the test, so it can still run after its view is removed.
    View::animate(
        0.3, [] {}, screen->guarded([&](bool) { guardedCompletion = true; }));
    panel.removeFromSuperview();  // gone for good
    screen.reset();
    loop.advance(0.3);
    EXPECT_TRUE(viewCompletion);
    EXPECT_FALSE(guardedCompletion);
}

TEST_F(Animation, ObserversSeeBeginAndEndAndEachViewOnce) {
    std::vector<std::pair<AnimationId, AnimationEvent>> events;
    auto subscription = Animator::shared().observe(
        [&](const AnimationRecord& record, AnimationEvent event) { events.emplace_back(record.id, event); });
    const AnimationId id = View::animate(0.2, [&] {
        // Three calls give two changes: the alpha steps from 0 to 0.5 and from 0.5 to 1 merge,
        // keeping the first start and the last end.
        button->setAlpha(0.5);
        button->setAlpha(1);
        button->setFrame({20, 20, 100, 40});
    });
    const auto& changes = Animator::shared().active().front()->changes;
    ASSERT_EQ(changes.size(), 2u);  // alpha once (0 to 1) and the frame
    EXPECT_EQ(std::get<double>(changes[0].from), 0);
    EXPECT_EQ(std::get<double>(changes[0].to), 1);
    loop.advance(0.2);
    EXPECT_EQ(events, (std::vector<std::pair<AnimationId, AnimationEvent>>{{id, AnimationEvent::Began},
                                                                           {id, AnimationEvent::Ended}}));
    // An ended record leaves the active list but can still be found, newest last, in the recent
    // one.
    EXPECT_EQ(Animator::shared().recent().back().id, id);
}

}  // namespace
}  // namespace platform::ui::test
