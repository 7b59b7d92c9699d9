/*
 * Logs scheduling and cancelling before passing them to the Linux centre, and logs firing by
 * installing itself as that centre's presenter. Entries for a single notification are built by
 * describe(), to which the caller adds the action. The run loop serves only as the clock for the
 * "fireIn" field.
 */
#include "main/headless/RecordingLocalNotificationCenter.h"

#include <utility>

namespace headless {

namespace {
constexpr const char* kEventType = "localNotification";
}

RecordingLocalNotificationCenter::RecordingLocalNotificationCenter(
    platform::LinuxLocalNotificationCenter& inner, platform::RunLoop& loop, std::shared_ptr<EventLog> log)
    : inner_(inner), loop_(loop), log_(std::move(log)) {
    // Without a display a due notification has nowhere to show; the log is where a test sees it.
    std::weak_ptr<EventLog> weak = log_;
    // The presenter captures the loop by plain pointer and the log weakly, but not this object.
    // The loop must therefore outlive the presenter, while a vanished log just means that nothing
    // is written.
    platform::RunLoop* clock = &loop_;
    inner_.setPresenter([weak, clock](const platform::LocalNotification& notification) {
        if (auto log = weak.lock()) {
            auto fields = describe(notification, clock->now());
            fields["action"] = "fire";
            log->add(kEventType, std::move(fields));
        }
    });
}

void RecordingLocalNotificationCenter::scheduleLocalNotification(
    const platform::LocalNotification& notification) {
    record("schedule", notification);
    inner_.scheduleLocalNotification(notification);
}

std::vector<platform::LocalNotification> RecordingLocalNotificationCenter::scheduledLocalNotifications()
    const {
    return inner_.scheduledLocalNotifications();
}

void RecordingLocalNotificationCenter::cancelLocalNotification(
    const platform::LocalNotification& notification) {
    // Logged as a request, whether or not the notification was still scheduled.
    record("cancel", notification);
    inner_.cancelLocalNotification(notification);
}

void RecordingLocalNotificationCenter::cancelAllLocalNotifications() {
    // The count has to be taken before the inner call empties the list.
    log_->add(kEventType,
              {{"action", "cancelAll"}, {"scheduledBefore", inner_.scheduledLocalNotifications().size()}});
    inner_.cancelAllLocalNotifications();
}

void RecordingLocalNotificationCenter::record(const char* action,
                                              const platform::LocalNotification& notification) {
    auto fields = describe(notification, loop_.now());
    fields["action"] = action;
    log_->add(kEventType, std::move(fields));
}

nlohmann::json RecordingLocalNotificationCenter::describe(const platform::LocalNotification& notification,
                                                          double now) {
    // "fireIn" is the difference of two times on the same clock: a fire date of 1000 at time 940
    // gives 60, and a date already past gives a negative number.
    return {{"fireDate", notification.fireDate},   {"fireIn", notification.fireDate - now},
            {"alertBody", notification.alertBody}, {"alertAction", notification.alertAction},
            {"soundName", notification.soundName}, {"badge", notification.applicationIconBadgeNumber},
            {"userInfo", notification.userInfo}};
}

}  // namespace headless
