#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using TimerId = std::uint64_t;

// The one main loop. Every callback of the platform comes from here, on the main thread, and never from
// inside the call that caused it: work handed to post() or a timer runs on a later turn of the loop.
class RunLoop {
  public:
    virtual ~RunLoop() = default;

    // Runs the function on a later turn of the loop, in the order posted.
    virtual void post(std::function<void()> work) = 0;
    // A one-shot (repeats == false) or repeating timer; returns an id for cancelTimer. Never fires inside
    // this call, also for a delay of 0.
    virtual TimerId addTimer(double seconds, std::function<void()> fire, bool repeats = false) = 0;
    // Cancelling an unknown or fired one-shot timer does nothing.
    virtual void cancelTimer(TimerId id) = 0;
    // Wall-clock time in seconds since the Unix epoch. It follows the loop's clock (virtual in tests,
    // jumping with the fast clock), so date texts follow timers.
    virtual double now() const = 0;
};

// Owns a timer for its lifetime: the timer is cancelled when the handle goes, so a released object is
// never called back.
class TimerHandle {
  public:
    TimerHandle() = default;
    TimerHandle(RunLoop& loop, TimerId id) : loop_(&loop), id_(id) {}
    TimerHandle(TimerHandle&& other) noexcept { *this = std::move(other); }
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            loop_ = other.loop_;
            id_ = other.id_;
            other.loop_ = nullptr;
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (loop_)
            loop_->cancelTimer(id_);
        loop_ = nullptr;
    }
    bool active() const { return loop_ != nullptr; }

  private:
    RunLoop* loop_ = nullptr;
    TimerId id_ = 0;
};

}  // namespace platform
