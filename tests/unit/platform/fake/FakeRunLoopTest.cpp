/*
 * Pins down the order and clock rules of FakeRunLoop, whose time moves when a test asks for it
 * rather than with the real clock. The tests queue work with post() and addTimer(), turn the loop
 * with runUntilIdle(), advance() or runAll(), and then compare what ran, in what order and at what
 * time. Recorder supplies callbacks that append a name to a shared list, so one comparison checks
 * both the set and the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/FakeRunLoop.h"

using platform::TimerHandle;
using platform::fake::FakeRunLoop;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    auto note(std::string name) {
        // The closure copies the name but keeps a pointer to this Recorder, so the Recorder must
        // stay in place until the loop has run it.
        return [this, name] { calls.push_back(name); };
    }
};

}  // namespace

TEST(FakeRunLoop, NothingRunsInsideTheCallThatQueuedIt) {
    FakeRunLoop loop;
    Recorder r;
    loop.post(r.note("posted"));
    loop.addTimer(0, r.note("zero-delay timer"));
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(loop.pendingCount(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"posted", "zero-delay timer"}));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(FakeRunLoop, AdvanceRunsInTimeOrderThenCreationWithPostedWorkFirst) {
    FakeRunLoop loop;
    Recorder r;
    loop.addTimer(2, r.note("b@2"));
    // At 1 this callback queues a post and a zero-delay timer. Both run before the clock goes on
    // to 2, ahead of b@2, which was created earlier.
    loop.addTimer(1, [&] {
        r.calls.push_back("a@1");
        loop.post(r.note("posted by a"));
        loop.addTimer(0, r.note("zero timer by a"));
    });
    loop.addTimer(2, r.note("c@2"));
    loop.addTimer(5, r.note("late"));
    loop.post(r.note("posted first"));
    loop.advance(2);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"posted first", "a@1", "posted by a", "zero timer by a",
                                                 "b@2", "c@2"}));
    EXPECT_DOUBLE_EQ(loop.elapsed(), 2);
    EXPECT_EQ(loop.pendingTimerCount(), 1u);
}

TEST(FakeRunLoop, ACallbackSeesTheClockAtItsDueTime) {
    FakeRunLoop loop;
    const double start = loop.now();
    std::vector<double> seen;
    loop.addTimer(0.5, [&] { seen.push_back(loop.now() - start); });
    loop.addTimer(1.5, [&] { seen.push_back(loop.now() - start); });
    loop.advance(3);
    EXPECT_EQ(seen, (std::vector<double>{0.5, 1.5}));
    EXPECT_DOUBLE_EQ(loop.now() - start, 3);
}

TEST(FakeRunLoop, RunUntilIdleNeverMovesTheClock) {
    FakeRunLoop loop;
    Recorder r;
    const double start = loop.now();
    loop.addTimer(0.001, r.note("future"));
    loop.runUntilIdle();
    EXPECT_TRUE(r.calls.empty());
    EXPECT_DOUBLE_EQ(loop.now(), start);
    ASSERT_TRUE(loop.secondsToNextTimer());
    // Near 1.4e9 doubles lie about 2.4e-7 apart, so a delay found by subtracting two now() values
    // would be too coarse for this comparison.
    EXPECT_DOUBLE_EQ(*loop.secondsToNextTimer(), 0.001);
}

TEST(FakeRunLoop, StartsAtAFixedInstantAndSetNowKeepsTimerDelays) {
    FakeRunLoop loop;
    EXPECT_DOUBLE_EQ(loop.now(), 1425445567);  // 2015-03-04 05:06:07 UTC
    Recorder r;
    loop.addTimer(10, r.note("timer"));
    loop.setNow(2000000000);
    // The jump made by setNow() does not count as waiting: 9 of the 10 seconds have passed here,
    // and the next advance(1) completes them.
    loop.advance(9);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_DOUBLE_EQ(loop.now(), 2000000009);
    loop.advance(1);
    EXPECT_EQ(r.calls.size(), 1u);
}

TEST(FakeRunLoop, CancelledTimersNeverFire) {
    FakeRunLoop loop;
    Recorder r;
    auto id = loop.addTimer(1, r.note("cancelled"));
    loop.addTimer(0.5, [&] { loop.cancelTimer(id); });
    { TimerHandle handle(loop, loop.addTimer(1, r.note("handle gone"))); }
    // Both cancelled timers were due at 1. The first is cancelled by the callback at 0.5, the
    // second when its TimerHandle leaves the block.
    loop.advance(2);
    loop.cancelTimer(id);  // fired or cancelled ids are ignored
    loop.cancelTimer(12345);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(FakeRunLoop, RepeatingTimerFiresEachIntervalUntilItCancelsItself) {
    FakeRunLoop loop;
    int fired = 0;
    platform::TimerId id = 0;
    // The callback takes id by reference because the value exists only once addTimer() has
    // returned.
    id = loop.addTimer(
        1,
        [&] {
            if (++fired == 3)
                loop.cancelTimer(id);
        },
        true);
    loop.advance(2.5);
    EXPECT_EQ(fired, 2);
    loop.advance(10);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(loop.isTimerPending(id));
}

TEST(FakeRunLoop, RunAllReachesEveryOneShotButStopsDespiteARepeatingTimer) {
    FakeRunLoop loop;
    int ticks = 0;
    bool chainedDone = false;
    loop.addTimer(
        1, [&] { ++ticks; }, true);
    loop.addTimer(3, [&] { loop.addTimer(4, [&] { chainedDone = true; }); });
    loop.runAll();
    EXPECT_TRUE(chainedDone);
    // The timer at 3 adds one due 4 later, so the run ends at 3 + 4 = 7, after ticks at 1 to 7.
    EXPECT_DOUBLE_EQ(loop.elapsed(), 7);
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(loop.pendingTimerCount(), 1u);  // the repeating timer stays armed
}

TEST(FakeRunLoop, ASelfPostingCallbackEndsTheRunInsteadOfHanging) {
    FakeRunLoop loop;
    std::function<void()> again = [&] { loop.post(again); };
    loop.post(again);
    EXPECT_EQ(loop.runUntilIdle(), FakeRunLoop::kMaxCallbacksPerRun);
    // The last callback allowed by the limit has posted again, and that one post is left over.
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST(FakeRunLoop, AZeroIntervalRepeatingTimerStillLetsTheClockMove) {
    FakeRunLoop loop;
    int fired = 0;
    loop.addTimer(
        0, [&] { ++fired; }, true);
    loop.runUntilIdle();
    EXPECT_EQ(fired, 1);
    loop.advance(0.01);
    EXPECT_GE(fired, 10);
    EXPECT_LE(fired, 12);
}
