#pragma once

#include <map>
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

}  // namespace platform
