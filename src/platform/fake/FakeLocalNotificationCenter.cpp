/*
 * Serves the whole scheduled list with a single loop timer. Each change to the list sets the timer
 * anew for the earliest notification; when it fires, the due ones leave the list, are recorded as
 * delivered and go to the presenter.
 */
#include "platform/fake/FakeLocalNotificationCenter.h"

#include <algorithm>

namespace platform::fake {

void FakeLocalNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
    calls_.push_back("schedule");
    scheduled_.push_back(notification);
    rearm();
}

void FakeLocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification) {
    calls_.push_back("cancel");
    // Removes one match only: of two equal notifications, the second stays scheduled.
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
    const auto delay = LocalNotificationTiming::delayUntilEarliest(scheduled_, loop_.now());
    if (delay)
        timer_ = TimerHandle(loop_, loop_.addTimer(*delay, [this] { fireDue(); }));
}

void FakeLocalNotificationCenter::fireDue() {
    const std::vector<LocalNotification> due = LocalNotificationTiming::takeDue(scheduled_, loop_.now());
    // Rearmed before the presenter runs, and the loop walks a local list, so a presenter may
    // schedule or cancel here and its own rearm stands.
    rearm();
    for (const auto& notification : due) {
        delivered_.push_back(notification);
        if (presenter_)
            presenter_(notification);
    }
}

}  // namespace platform::fake
