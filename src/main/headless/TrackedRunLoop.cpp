#include "main/headless/TrackedRunLoop.h"

#include <algorithm>

namespace headless {

TrackedRunLoop::TrackedRunLoop(platform::LinuxRunLoop& loop)
    : loop_(loop), oneShots_(std::make_shared<std::map<platform::TimerId, double>>()) {}

void TrackedRunLoop::post(std::function<void()> work) {
    loop_.post(std::move(work));
}

platform::TimerId TrackedRunLoop::addTimer(double seconds, std::function<void()> fire, bool repeats) {
    if (repeats)
        return loop_.addTimer(seconds, std::move(fire), true);
    // The id is known only once the timer exists; a timer never fires inside addTimer.
    auto id = std::make_shared<platform::TimerId>(0);
    std::weak_ptr<std::map<platform::TimerId, double>> weak = oneShots_;
    *id = loop_.addTimer(
        seconds,
        [weak, id, fire = std::move(fire)] {
            if (auto oneShots = weak.lock())
                oneShots->erase(*id);
            if (fire)
                fire();
        },
        false);
    // The Linux loop reads a delay that is not positive (NaN included) as 0.
    const double delay = seconds > 0 ? seconds : 0.0;
    oneShots_->emplace(*id, loop_.now() + delay);
    return *id;
}

void TrackedRunLoop::cancelTimer(platform::TimerId id) {
    oneShots_->erase(id);
    loop_.cancelTimer(id);
}

double TrackedRunLoop::now() const {
    return loop_.now();
}

std::optional<double> TrackedRunLoop::nextOneShotDue() const {
    if (oneShots_->empty())
        return std::nullopt;
    return std::min_element(oneShots_->begin(), oneShots_->end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->second;
}

}  // namespace headless
