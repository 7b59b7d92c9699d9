/*
 * Checks the order in which the run loop does posted work, idle work and timers, and how its clock
 * moves. Nothing runs inside the call that adds it; work starts only once the loop is run. Passing
 * true selects the fast clock, which jumps to the next timer when nothing else is left to do, so
 * timers of many seconds end within a short real wait.
 */
#include <gtest/gtest.h>

#include "platform/linux/LinuxRunLoop.h"

using platform::LinuxRunLoop;

namespace {
// Seconds of real time, not of the loop's clock, which may jump much further within them.
constexpr double kRealWait = 5;
}

TEST(LinuxRunLoop, PostedWorkRunsLaterInOrderAfterWorkAlreadyQueued) {
    LinuxRunLoop loop;
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        // Posted while 2 and 3 are already waiting, so it goes behind them instead of running at
        // once.
        loop.post([&] { order.push_back(4); });
    });
    loop.post([&] { order.push_back(2); });
    loop.post([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(LinuxRunLoop, IdleWorkWaitsForOtherWorkAndDueTimersButNotForTheClockToJump) {
    LinuxRunLoop loop(true);
    std::vector<std::string> order;
    // The work this posts runs before "idle 2": the loop looks for ordinary work again after each
    // piece of idle work. The 60 s timer comes last, because the clock jumps only when no idle
    // work is left.
    loop.postWhenIdle([&] {
        order.push_back("idle 1");
        loop.post([&] { order.push_back("posted by idle"); });
    });
    loop.postWhenIdle([&] { order.push_back("idle 2"); });
    loop.post([&] {
        order.push_back("posted");
        loop.post([&] { order.push_back("posted later"); });
    });
    loop.addTimer(0, [&] { order.push_back("due timer"); });
    loop.addTimer(60, [&] { order.push_back("timer after a jump"); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "due timer", "posted later", "idle 1",
                                               "posted by idle", "idle 2", "timer after a jump"}));
}

TEST(LinuxRunLoop, TimersNeverFireInsideTheCallAndCancelledOnesNeverFire) {
    // The fast clock makes runUntilIdle go through every timer: a repeating one left alive would keep it
    // busy.
    LinuxRunLoop loop(true);
    std::vector<std::string> fired;
    // Both are captured by reference and get their values before the loop runs, so the callbacks
    // see the real identifiers.
    platform::TimerId late = 0;
    platform::TimerId repeating = 0;
    loop.addTimer(0, [&] {
        fired.push_back("first");
        // Both timers are due at once, so this cancels one that is already due but has not had its
        // turn.
        loop.cancelTimer(late);
    });
    late = loop.addTimer(0, [&] { fired.push_back("cancelled"); });
    repeating = loop.addTimer(
        0.01,
        [&] {
            fired.push_back("repeating");
            loop.cancelTimer(repeating);
        },
        true);
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "repeating"}));
}

TEST(LinuxRunLoop, FastClockJumpsToTheNextTimer) {
    LinuxRunLoop loop(true);
    const double start = loop.now();
    double firedAt = 0;
    int ticks = 0;
    loop.addTimer(30, [&] { firedAt = loop.now(); });
    auto ticker = loop.addTimer(
        10, [&] { ++ticks; }, true);
    // A 30 s timer inside a 5 s real-time bound: only a jumping clock gets there.
    ASSERT_TRUE(loop.runUntil([&] { return firedAt > 0; }, kRealWait));
    EXPECT_GE(firedAt - start, 30);
    // The jump must land on the timer and not go past it; the second of slack covers real time
    // spent meanwhile.
    EXPECT_LT(firedAt - start, 31);
    // The tick due at 30 s too was made later, so it comes after.
    EXPECT_EQ(ticks, 2);
    // A repeating timer left alive would keep the fast clock jumping from tick to tick, and the
    // loop would never idle.
    loop.cancelTimer(ticker);
    EXPECT_TRUE(loop.runUntilIdle(kRealWait));
}

TEST(LinuxRunLoop, FastClockHoldsWhileIoIsInFlight) {
    LinuxRunLoop loop(true);
    const double start = loop.now();
    bool fired = false;
    loop.addTimer(30, [&] { fired = true; });
    // While this is held, the loop counts as busy: the clock may not jump and the loop is not
    // idle, so both waits below run out.
    auto io = loop.beginIo();
    EXPECT_FALSE(loop.runUntil([&] { return fired; }, 0.2));
    EXPECT_FALSE(loop.runUntilIdle(0.2));
    // The clock went on at its ordinary pace, roughly the 0.4 s of the two waits, instead of
    // jumping by 30.
    EXPECT_LT(loop.now() - start, 5);
    io.release();
    EXPECT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_TRUE(fired);
}

TEST(LinuxRunLoop, QuitEndsRun) {
    LinuxRunLoop loop(true);
    bool after = false;
    loop.addTimer(2, [&] { loop.quit(); });
    // Due one second after the quit, so it would fire if run went on until no timers were left.
    loop.addTimer(3, [&] { after = true; });
    loop.run();
    EXPECT_FALSE(after);
}

TEST(LinuxRunLoop, AdvanceMovesTheClockAndTheTimersWithIt) {
    LinuxRunLoop loop;
    const double start = loop.now();
    bool fired = false;
    loop.addTimer(600, [&] { fired = true; });
    // Makes the timer due but does not fire it; that happens when the loop next runs, as the last
    // check shows.
    loop.advance(600);
    EXPECT_FALSE(fired);
    EXPECT_GE(loop.now() - start, 600);
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, kRealWait));
}
