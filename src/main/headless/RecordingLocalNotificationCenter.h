#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "main/headless/EventLog.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/linux/LinuxLocalNotificationCenter.h"

namespace headless {

// The Linux notification centre, with every scheduling, cancelling and firing written to the event log.
class RecordingLocalNotificationCenter : public platform::LocalNotificationCenter {
  public:
    RecordingLocalNotificationCenter(platform::LinuxLocalNotificationCenter& inner, platform::RunLoop& loop,
                                     std::shared_ptr<EventLog> log);

    void scheduleLocalNotification(const platform::LocalNotification& notification) override;
    std::vector<platform::LocalNotification> scheduledLocalNotifications() const override;
    void cancelLocalNotification(const platform::LocalNotification& notification) override;
    void cancelAllLocalNotifications() override;

    // The notification's fields, with its fire date also as seconds from now.
    static nlohmann::json describe(const platform::LocalNotification& notification, double now);

  private:
    void record(const char* action, const platform::LocalNotification& notification);

    platform::LinuxLocalNotificationCenter& inner_;
    platform::RunLoop& loop_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
