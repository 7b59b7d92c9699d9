#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/RunLoop.h"
#include "platform/linux/LinuxRunLoop.h"

namespace headless {

// The run loop as the system and the app services see it in the driver: the Linux loop, plus a record
// of the one-shot timers still waiting. With the fast clock a repeating timer (the music's meter) is
// always due again, so "nothing left to do" has to be judged by the one-shot timers alone.
class TrackedRunLoop : public platform::RunLoop {
  public:
    explicit TrackedRunLoop(platform::LinuxRunLoop& loop);

    void post(std::function<void()> work) override;
    platform::TimerId addTimer(double seconds, std::function<void()> fire, bool repeats = false) override;
    void cancelTimer(platform::TimerId id) override;
    double now() const override;

    // When the earliest one-shot timer made through this loop falls due, on the now() clock.
    std::optional<double> nextOneShotDue() const;
    platform::LinuxRunLoop& linuxLoop() { return loop_; }

  private:
    platform::LinuxRunLoop& loop_;
    // Shared with the timers' callbacks, which may outlive this object inside the loop.
    std::shared_ptr<std::map<platform::TimerId, double>> oneShots_;
};

}  // namespace headless
