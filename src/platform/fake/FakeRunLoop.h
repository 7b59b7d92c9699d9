#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/RunLoop.h"

namespace platform::fake {

// A run loop on a virtual clock. Nothing runs until the test turns the loop: post() and addTimer() only
// queue, and advance(), runUntilIdle() and runAll() run what is due. At each instant posted work goes
// first (in the order posted), then the timers due (by due time, then by creation).
class FakeRunLoop : public RunLoop {
  public:
    // 2015-03-04 05:06:07 UTC: a fixed instant, so date texts in tests never depend on the machine.
    static constexpr double kDefaultStartTime = 1425445567;
    // Repeating timers fire at most this often, so a zero interval cannot keep the clock from moving.
    static constexpr double kMinimumRepeatInterval = 0.001;
    // The most callbacks one call of the loop runs: a callback that keeps posting itself ends the call
    // instead of hanging the test.
    static constexpr std::size_t kMaxCallbacksPerRun = 100000;

    explicit FakeRunLoop(double startTime = kDefaultStartTime) : epochAtZero_(startTime) {}

    void post(std::function<void()> work) override;
    TimerId addTimer(double seconds, std::function<void()> fire, bool repeats = false) override;
    void cancelTimer(TimerId id) override;
    double now() const override { return epochAtZero_ + elapsed_; }

    // Moves the wall clock to the instant; pending timers keep their remaining delays, as real timers
    // do when the device's clock is changed.
    void setNow(double epochSeconds) { epochAtZero_ = epochSeconds - elapsed_; }
    // Moves the clock forward by the given seconds, running everything due on the way in time order;
    // returns the number of callbacks run.
    std::size_t advance(double seconds);
    // Runs posted work and the timers due at the current instant, also what they post or make due now;
    // never moves the clock.
    std::size_t runUntilIdle();
    // Moves the clock to each pending one-shot timer in turn until none is left (repeating timers fire
    // on the way but do not keep it going); returns the number of callbacks run.
    std::size_t runAll();

    // Posted work not yet run plus timers not yet fired or cancelled.
    std::size_t pendingCount() const { return posted_.size() + timers_.size(); }
    std::size_t pendingTimerCount() const { return timers_.size(); }
    bool isTimerPending(TimerId id) const { return timers_.count(id) != 0; }
    // The seconds until the earliest pending timer is due (0 when it is due already); none without one.
    std::optional<double> secondsToNextTimer() const;
    // Seconds the clock has moved since the loop was made.
    double elapsed() const { return elapsed_; }

  private:
    struct Timer {
        double due = 0;
        double interval = 0;
        bool repeats = false;
        std::shared_ptr<std::function<void()>> fire;
    };

    bool runOnePosted();
    bool fireOneTimerDueBy(double limit);
    std::optional<TimerId> earliestTimer(bool oneShotOnly) const;

    std::deque<std::function<void()>> posted_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    double elapsed_ = 0;
    double epochAtZero_;
};

}  // namespace platform::fake
