#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/RunLoop.h"

namespace platform {

class LinuxRunLoop;

// Counts one request (or other I/O) in flight for as long as it lives, so that the fast clock never jumps
// over a request that is still on its way. Movable; an empty token counts nothing. It may outlive its loop.
class IoToken {
  public:
    IoToken() = default;
    IoToken(IoToken&& other) noexcept : counter_(std::exchange(other.counter_, {})) {}
    IoToken& operator=(IoToken&& other) noexcept;
    IoToken(const IoToken&) = delete;
    IoToken& operator=(const IoToken&) = delete;
    ~IoToken() { release(); }

    // Ends the count early; later calls do nothing.
    void release();
    bool active() const { return !counter_.expired(); }

  private:
    friend class LinuxRunLoop;
    explicit IoToken(std::weak_ptr<int> counter) : counter_(std::move(counter)) {}
    std::weak_ptr<int> counter_;
};

// The run loop on GLib's default main context. Posted work and timers are sources of the context, so
// libsoup's I/O, a SoupServer of a test and GTK all run on the same loop. The loop's clock is the real
// clock plus an offset; in fast-clock mode the offset jumps to the next timer whenever nothing else is
// ready and no I/O is in flight, so that waits of seconds take no real time.
class LinuxRunLoop : public RunLoop {
  public:
    explicit LinuxRunLoop(bool fastClock = false);
    ~LinuxRunLoop() override;
    LinuxRunLoop(const LinuxRunLoop&) = delete;
    LinuxRunLoop& operator=(const LinuxRunLoop&) = delete;

    void post(std::function<void()> work) override;
    // Runs the function on a later turn when nothing else is ready (before the fast clock jumps), in the
    // order posted: for work that may wait until a burst of events is over.
    void postWhenIdle(std::function<void()> work);
    TimerId addTimer(double seconds, std::function<void()> fire, bool repeats = false) override;
    void cancelTimer(TimerId id) override;
    double now() const override;

    // Holds the fast clock while the returned token lives.
    IoToken beginIo();
    int ioInFlight() const { return *ioCount_; }

    bool fastClock() const { return fastClock_; }
    void setFastClock(bool on) { fastClock_ = on; }
    // Moves the loop's clock forward; timers that fall due fire on later turns.
    void advance(double seconds);

    // Runs until quit() is called from a callback (or before run(), in which case run() returns at once).
    void run();
    void quit();
    // Runs until the predicate holds (checked before every turn) or the real time is up; true when it held.
    bool runUntil(const std::function<bool()>& predicate, double maxRealSeconds);
    // Runs until nothing is due and no I/O is in flight; with the fast clock that includes every timer
    // the loop can jump to. False when the real time ran out first.
    bool runUntilIdle(double maxRealSeconds);
    // One turn of the loop; with mayBlock it waits for something to become ready. True when something ran.
    bool iterate(bool mayBlock = false);

    GMainContext* context() const { return context_; }

  private:
    struct Timer {
        double due = 0;  // on the loop's monotonic clock
        double interval = 0;
        bool repeats = false;
        std::shared_ptr<std::function<void()>> fire;
    };
    struct LoopSource;

    static gboolean prepareWork(GSource* source, gint* timeout);
    static gboolean prepareIdleWork(GSource* source, gint* timeout);
    static gboolean prepareTimers(GSource* source, gint* timeout);
    static gboolean prepareJump(GSource* source, gint* timeout);
    static gboolean dispatchWork(GSource* source, GSourceFunc, gpointer);
    static gboolean dispatchIdleWork(GSource* source, GSourceFunc, gpointer);
    static gboolean dispatchTimers(GSource* source, GSourceFunc, gpointer);
    static gboolean dispatchJump(GSource* source, GSourceFunc, gpointer);

    GSource* attachSource(GSourceFuncs* funcs, int priority, const char* name);
    double monotonicNow() const;
    bool timerDue() const;
    bool mayJump() const;
    bool idle() const;
    static void runFirst(std::deque<std::function<void()>>& queue);
    void fireNextTimer();
    void jumpToNextTimer();
    void schedule(TimerId id, double due);

    GMainContext* context_;
    bool fastClock_;
    double offset_ = 0;
    bool quitRequested_ = false;
    std::shared_ptr<int> ioCount_ = std::make_shared<int>(0);
    std::deque<std::function<void()>> work_;
    std::deque<std::function<void()>> idleWork_;
    std::map<TimerId, Timer> timers_;
    std::set<std::pair<double, TimerId>> schedule_;
    TimerId nextTimerId_ = 1;
    GSource* workSource_ = nullptr;
    GSource* idleWorkSource_ = nullptr;
    GSource* timerSource_ = nullptr;
    GSource* jumpSource_ = nullptr;
};

}  // namespace platform
