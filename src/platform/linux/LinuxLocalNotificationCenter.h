#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocalNotificationCenter.h"
#include "platform/RunLoop.h"

namespace platform {

// Local notifications kept in a file, so they survive a restart as they survive on the phone, and fired
// on the loop's clock: a notification that falls due (also one that fell due while the app was not
// running) leaves the file and goes to the presenter (the desktop shell shows it); the headless driver
// reads the delivered list. The file is written (durably) only when the list it holds changes.
class LinuxLocalNotificationCenter : public LocalNotificationCenter {
  public:
    static constexpr const char* kFileName = "local-notifications.json";

    // Reads the file in the folder; an unreadable file counts as no notifications.
    LinuxLocalNotificationCenter(RunLoop& loop, const std::string& preferencesDirectory);

    void scheduleLocalNotification(const LocalNotification& notification) override;
    std::vector<LocalNotification> scheduledLocalNotifications() const override { return scheduled_; }
    void cancelLocalNotification(const LocalNotification& notification) override;
    void cancelAllLocalNotifications() override;

    void setPresenter(std::function<void(const LocalNotification&)> presenter) {
        presenter_ = std::move(presenter);
    }
    const std::vector<LocalNotification>& delivered() const { return delivered_; }
    const std::string& filePath() const { return path_; }

    static std::string toJson(const std::vector<LocalNotification>& notifications);
    static std::optional<std::vector<LocalNotification>> fromJson(const std::string& text);

  private:
    void changed();
    void rearm();
    void fireDue();

    RunLoop& loop_;
    std::string path_;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> delivered_;
    // The text the file holds, as far as this object knows; none when that is unknown.
    std::optional<std::string> written_;
    std::function<void(const LocalNotification&)> presenter_;
    TimerHandle timer_;
};

}  // namespace platform
