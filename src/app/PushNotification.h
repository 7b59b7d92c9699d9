#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/AlertCenter.h"
#include "platform/ApplicationHost.h"
#include "platform/UrlLoader.h"

namespace platform {
class AudioTrack;
}

// The push side of the application delegate: keeps the device token as text for the game screen and
// shows remote notifications that arrive while the application runs.
class PushNotification {
  public:
    static constexpr const char* kCloseButtonTitle = "閉じる";

    PushNotification();
    virtual ~PushNotification();
    PushNotification(const PushNotification&) = delete;
    PushNotification& operator=(const PushNotification&) = delete;

    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const platform::Bytes& token);
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    virtual void applicationDidReceiveRemoteNotification(const platform::NotificationPayload& payload);

    // Lower-case hex, two digits a byte, in groups of 4 bytes joined by "-".
    static std::string deviceTokenText(const platform::Bytes& token);

    // The notification alert shown last, while it may still be on screen.
    std::optional<platform::AlertId> alert() const { return alert_; }
    void setAlert(std::optional<platform::AlertId> alert) { alert_ = alert; }

  protected:
    // A plain platform alert titled with the display name, with the one button "閉じる".
    void showNotificationAlert(const std::string& message);

  private:
    // False when the walk must stop at this entry.
    bool handleEntry(platform::ApplicationState state, const std::string& key,
                     const platform::NotificationPayload& value);
    bool playSound(const platform::NotificationPayload& value);

    std::optional<platform::AlertId> alert_;
    // Kept until the sound has played to its end.
    std::unique_ptr<platform::AudioTrack> soundPlayer_;
};
