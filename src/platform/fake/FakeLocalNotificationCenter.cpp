#include "platform/fake/FakeLocalNotificationCenter.h"

#include <algorithm>

namespace platform::fake {

namespace {
// A timer set for a fire date can fire a rounding error before it; this much early still counts as due.
constexpr double kDueTolerance = 0.001;
}  // namespace

void FakeLocalNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
    calls_.push_back("schedule");
    scheduled_.push_back(notification);
    rearm();
}

void FakeLocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification) {
    calls_.push_back("cancel");
    auto found = std::find(scheduled_.begin(), scheduled_.end(), notification);
    if (found == scheduled_.end())
        return;
    scheduled_.erase(found);
    rearm();
}

void FakeLocalNotificationCenter::cancelAllLocalNotifications() {
    calls_.push_back("cancelAll");
    scheduled_.clear();
    rearm();
}

void FakeLocalNotificationCenter::rearm() {
    timer_.cancel();
    if (scheduled_.empty())
        return;
    auto earliest = std::min_element(scheduled_.begin(), scheduled_.end(),
                                     [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    const double delay = std::max(0.0, earliest->fireDate - loop_.now());
    timer_ = TimerHandle(loop_, loop_.addTimer(delay, [this] { fireDue(); }));
}

void FakeLocalNotificationCenter::fireDue() {
    const double now = loop_.now() + kDueTolerance;
    std::vector<LocalNotification> due;
    std::erase_if(scheduled_, [&](const LocalNotification& n) {
        if (n.fireDate > now)
            return false;
        due.push_back(n);
        return true;
    });
    rearm();
    for (const auto& notification : due) {
        delivered_.push_back(notification);
        if (presenter_)
            presenter_(notification);
    }
}

}  // namespace platform::fake
