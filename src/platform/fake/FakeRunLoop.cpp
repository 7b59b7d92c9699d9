/*
 * Drives posted callbacks and timers from a virtual clock kept as elapsed seconds. Timers hold an
 * absolute due time on that clock. The run methods are built from two steps, running one posted
 * callback and firing one due timer, and posted work is tried before each timer.
 */
#include "platform/fake/FakeRunLoop.h"

#include <algorithm>

namespace platform::fake {

void FakeRunLoop::post(std::function<void()> work) {
    if (work)
        posted_.push_back(std::move(work));
}

TimerId FakeRunLoop::addTimer(double seconds, std::function<void()> fire, bool repeats) {
    const TimerId id = nextTimerId_++;
    // A negative delay means due now. A repeating timer of 0 seconds is first due at once and then
    // every 0.001.
    const double delay = std::max(0.0, seconds);
    const double interval = repeats ? std::max(delay, kMinimumRepeatInterval) : delay;
    timers_[id] =
        Timer{elapsed_ + delay, interval, repeats, std::make_shared<std::function<void()>>(std::move(fire))};
    return id;
}

void FakeRunLoop::cancelTimer(TimerId id) {
    timers_.erase(id);
}

bool FakeRunLoop::runOnePosted() {
    if (posted_.empty())
        return false;
    // Taken off the queue before it runs, as the callback may post more work.
    auto work = std::move(posted_.front());
    posted_.pop_front();
    work();
    return true;
}

std::optional<TimerId> FakeRunLoop::earliestTimer(bool oneShotOnly) const {
    std::optional<TimerId> best;
    // Ids grow with creation, so the map's order breaks ties of due time by creation.
    for (const auto& [id, timer] : timers_) {
        if (oneShotOnly && timer.repeats)
            continue;
        if (!best || timer.due < timers_.at(*best).due)
            best = id;
    }
    return best;
}

bool FakeRunLoop::fireOneTimerDueBy(double limit) {
    auto id = earliestTimer(false);
    if (!id)
        return false;
    Timer& timer = timers_.at(*id);
    if (timer.due > limit)
        return false;
    // The callback sees the instant its timer was due; an overdue timer does not turn the clock
    // back.
    elapsed_ = std::max(elapsed_, timer.due);
    // The callback may cancel its own timer or make others, so it runs from its own reference and the
    // timer is re-armed or forgotten before it runs.
    auto fire = timer.fire;
    // Repeats count from the due time, not from the clock, so they do not drift: an interval of 2
    // gives 2, 4, 6.
    if (timer.repeats)
        timer.due += timer.interval;
    else
        timers_.erase(*id);
    // A timer with an empty callback is still used up and counted.
    if (*fire)
        (*fire)();
    return true;
}

std::size_t FakeRunLoop::runUntilIdle() {
    std::size_t ran = 0;
    while (ran < kMaxCallbacksPerRun && (runOnePosted() || fireOneTimerDueBy(elapsed_)))
        ++ran;
    return ran;
}

// With timers due at 1 and 3, advance(2) from 0 fires the first at 1, runs what it posted, then
// sets the clock to 2 and leaves the second pending.
std::size_t FakeRunLoop::advance(double seconds) {
    const double target = elapsed_ + std::max(0.0, seconds);
    std::size_t ran = runUntilIdle();
    while (ran < kMaxCallbacksPerRun && fireOneTimerDueBy(target))
        ran += 1 + runUntilIdle();
    // Set even when the callback cap ended the loop before every due timer fired.
    elapsed_ = target;
    return ran + runUntilIdle();
}

std::size_t FakeRunLoop::runAll() {
    std::size_t ran = runUntilIdle();
    while (ran < kMaxCallbacksPerRun) {
        auto id = earliestTimer(true);
        if (!id)
            break;
        ran += advance(timers_.at(*id).due - elapsed_);
    }
    return ran;
}

std::optional<double> FakeRunLoop::secondsToNextTimer() const {
    auto id = earliestTimer(false);
    if (!id)
        return std::nullopt;
    return std::max(0.0, timers_.at(*id).due - elapsed_);
}

}  // namespace platform::fake
