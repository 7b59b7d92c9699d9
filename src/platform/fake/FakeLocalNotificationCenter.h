#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/LocalNotificationCenter.h"
#include "platform/RunLoop.h"

namespace platform::fake {

// Local notifications in memory, firing on the loop's clock: a notification that falls due leaves the
// scheduled list and is delivered (to the presenter, when one is set). Every change is logged by name.
class FakeLocalNotificationCenter : public LocalNotificationCenter {
  public:
    explicit FakeLocalNotificationCenter(RunLoop& loop) : loop_(loop) {}

    void scheduleLocalNotification(const LocalNotification& notification) override;
    std::vector<LocalNotification> scheduledLocalNotifications() const override { return scheduled_; }
    void cancelLocalNotification(const LocalNotification& notification) override;
    void cancelAllLocalNotifications() override;

    void setPresenter(std::function<void(const LocalNotification&)> presenter) {
        presenter_ = std::move(presenter);
    }
    const std::vector<LocalNotification>& delivered() const { return delivered_; }
    // "schedule", "cancel" and "cancelAll", in the order called.
    const std::vector<std::string>& calls() const { return calls_; }

  private:
    void rearm();
    void fireDue();

    RunLoop& loop_;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> delivered_;
    std::vector<std::string> calls_;
    std::function<void(const LocalNotification&)> presenter_;
    TimerHandle timer_;
};

}  // namespace platform::fake
