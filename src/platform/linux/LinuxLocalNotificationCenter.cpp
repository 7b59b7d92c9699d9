/*
 * Holds the scheduled notifications in memory and mirrors them to a JSON file. Scheduling,
 * cancelling and firing all end in changed(), which writes the file if its text would differ and
 * then arms one timer for the earliest notification. When that timer fires, the due entries leave
 * scheduled_, join delivered_ and go to the presenter if one is set.
 */
#include "platform/linux/LinuxLocalNotificationCenter.h"

#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace platform {

namespace {

nlohmann::json toObject(const LocalNotification& n) {
    return {{"fireDate", n.fireDate},
            {"alertBody", n.alertBody},
            {"alertAction", n.alertAction},
            {"soundName", n.soundName},
            {"applicationIconBadgeNumber", n.applicationIconBadgeNumber},
            {"userInfo", n.userInfo}};
}

// A missing key or a value of the wrong type throws here, and fromJson catches it, so a single bad
// entry makes the whole list count as unreadable.
LocalNotification fromObject(const nlohmann::json& object) {
    LocalNotification n;
    n.fireDate = object.at("fireDate").get<double>();
    n.alertBody = object.at("alertBody").get<std::string>();
    n.alertAction = object.at("alertAction").get<std::string>();
    n.soundName = object.at("soundName").get<std::string>();
    n.applicationIconBadgeNumber = object.at("applicationIconBadgeNumber").get<int>();
    n.userInfo = object.at("userInfo").get<std::map<std::string, std::string>>();
    return n;
}

}  // namespace

std::string LinuxLocalNotificationCenter::toJson(const std::vector<LocalNotification>& notifications) {
    auto list = nlohmann::json::array();
    for (const auto& notification : notifications)
        list.push_back(toObject(notification));
    return list.dump(2) + "\n";
}

std::optional<std::vector<LocalNotification>> LinuxLocalNotificationCenter::fromJson(
    const std::string& text) {
    try {
        const auto list = nlohmann::json::parse(text);
        if (!list.is_array())
            return std::nullopt;
        std::vector<LocalNotification> notifications;
        for (const auto& object : list)
            notifications.push_back(fromObject(object));
        return notifications;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

LinuxLocalNotificationCenter::LinuxLocalNotificationCenter(RunLoop& loop,
                                                           const std::string& preferencesDirectory)
    : loop_(loop), path_(preferencesDirectory + "/" + kFileName) {
    if (auto text = Files::readStored(path_)) {
        if (auto notifications = fromJson(*text)) {
            scheduled_ = std::move(*notifications);
            // This is the list written out afresh, not the text just read, so a file that differs
            // only in spacing is not rewritten until the list changes. If parsing failed, written_
            // stays none and the next change writes even an empty list.
            written_ = toJson(scheduled_);
        }
    } else if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) {
        // No file holds no notifications, just as an empty list does.
        written_ = toJson({});
    }
    rearm();
}

void LinuxLocalNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
    scheduled_.push_back(notification);
    changed();
}

void LinuxLocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification) {
    // Entries are matched by equality and only the first match goes: of two equal notifications,
    // one stays scheduled.
    auto found = std::find(scheduled_.begin(), scheduled_.end(), notification);
    if (found == scheduled_.end())
        return;
    scheduled_.erase(found);
    changed();
}

void LinuxLocalNotificationCenter::cancelAllLocalNotifications() {
    scheduled_.clear();
    changed();
}

void LinuxLocalNotificationCenter::changed() {
    // A failed write keeps the list in memory for this run; the next change tries again.
    std::string text = toJson(scheduled_);
    if (text != written_) {
        const bool stored = Files::writeAtomically(path_, text, 0600, Durability::Durable);
        // None compares unequal to any text, so after a failed write the next change writes even
        // if the list is the same again.
        written_ = stored ? std::optional(std::move(text)) : std::nullopt;
    }
    rearm();
}

void LinuxLocalNotificationCenter::rearm() {
    // The old timer goes first, so at most one is pending however often the list changes.
    timer_.cancel();
    const auto delay = LocalNotificationTiming::delayUntilEarliest(scheduled_, loop_.now());
    if (delay)
        timer_ = TimerHandle(loop_, loop_.addTimer(*delay, [this] { fireDue(); }));
}

void LinuxLocalNotificationCenter::fireDue() {
    const std::vector<LocalNotification> due = LocalNotificationTiming::takeDue(scheduled_, loop_.now());
    // The shortened list is stored and the next timer armed before the presenter runs. The
    // presenter may therefore schedule or cancel notifications itself, as the loop below walks a
    // separate list.
    changed();
    for (const auto& notification : due) {
        delivered_.push_back(notification);
        if (presenter_)
            presenter_(notification);
    }
}

}  // namespace platform
