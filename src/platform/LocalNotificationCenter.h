#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A local notification as the app schedules it. Two notifications are the same when every field is.
struct LocalNotification {
    static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";

    double fireDate = 0;  // seconds since the Unix epoch, on the loop's clock
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int applicationIconBadgeNumber = 0;
    std::map<std::string, std::string> userInfo;

    bool operator==(const LocalNotification&) const = default;
};

// The notifications the app has scheduled. One that falls due is handed to the shell on the loop and
// leaves the scheduled list.
class LocalNotificationCenter {
  public:
    virtual ~LocalNotificationCenter() = default;
    virtual void scheduleLocalNotification(const LocalNotification& notification) = 0;
    // In the order they were scheduled.
    virtual std::vector<LocalNotification> scheduledLocalNotifications() const = 0;
    // Removes the first scheduled notification equal to the given one; nothing when there is none.
    virtual void cancelLocalNotification(const LocalNotification& notification) = 0;
    virtual void cancelAllLocalNotifications() = 0;
};

// The timing rule every scheduler keeps: the delay until the earliest notification (none when the list is
// empty), and taking out the ones due at a moment, a millisecond early so that a timer fired on the dot
// counts.
struct LocalNotificationTiming {
    static constexpr double kDueTolerance = 0.001;

    static std::optional<double> delayUntilEarliest(const std::vector<LocalNotification>& scheduled,
                                                    double now) {
        if (scheduled.empty())
            return std::nullopt;
        auto earliest =
            std::min_element(scheduled.begin(), scheduled.end(),
                             [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
        return std::max(0.0, earliest->fireDate - now);
    }

    static std::vector<LocalNotification> takeDue(std::vector<LocalNotification>& scheduled, double now) {
        std::vector<LocalNotification> due;
        std::erase_if(scheduled, [&](const LocalNotification& notification) {
            if (notification.fireDate > now + kDueTolerance)
                return false;
            due.push_back(notification);
            return true;
        });
        return due;
    }
};

}  // namespace platform
