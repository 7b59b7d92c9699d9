#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Subscription.h"
#include "platform/UrlLoader.h"

namespace platform {

enum class ApplicationState { Active, Inactive, Background };

// The phone platform's notification types, combined as bits (7 asks for all three).
enum RemoteNotificationType : int {
    RemoteNotificationTypeBadge = 1,
    RemoteNotificationTypeSound = 2,
    RemoteNotificationTypeAlert = 4,
};

// Payloads keep the order of their JSON text, so a walk over their entries sees the payload's own order.
using NotificationPayload = nlohmann::ordered_json;

struct LaunchOptions {
    // The remote notification whose opening launched the app.
    std::optional<NotificationPayload> remoteNotification;
    // The address of the app's own scheme that launched it.
    std::optional<std::string> url;
};

// The app's side of the application object: the system's application delegate implements it.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(const LaunchOptions& options) = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationWillResignActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual bool applicationOpenUrl(const std::string& url) = 0;
    virtual void applicationDidRegisterUserNotificationSettings(int types) = 0;
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const Bytes& token) = 0;
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) = 0;
    virtual void applicationDidReceiveRemoteNotification(const NotificationPayload& payload) = 0;
};

// The application object as the system sees it, plus the entry points through which the outside world
// (the headless driver, the desktop shell, a test) moves it through its life cycle. Life-cycle entries
// call the delegate at once, because they are themselves a turn of the loop; answers to the system's own
// requests (the push registration) come on a later turn. Opening addresses outside is left to each
// implementation.
class ApplicationHost {
  public:
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

    ApplicationHost(RunLoop& loop, NotificationCenter& notifications);
    virtual ~ApplicationHost();
    ApplicationHost(const ApplicationHost&) = delete;
    ApplicationHost& operator=(const ApplicationHost&) = delete;

    // The delegate is called until the returned subscription goes.
    Subscription setDelegate(ApplicationDelegate& delegate);

    ApplicationState applicationState() const { return state_; }
    const LaunchOptions& launchOptions() const { return launchOptions_; }

    // Whether some application opens the address, and opening it there; false when refused or failed.
    virtual bool canOpenURL(const std::string& url) = 0;
    virtual bool openURL(const std::string& url) = 0;

    int applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(int number);
    // Called on every set, also one that keeps the number, after the number has taken the new value.
    Subscription observeApplicationIconBadgeNumber(std::function<void(int number)> set);

    // Answered with applicationDidRegisterUserNotificationSettings on a later turn.
    void registerUserNotificationSettings(int types);
    // Answered on a later turn with the device token or the failure the outside fed in; without either
    // the answer waits until one is fed.
    void registerForRemoteNotifications(int types);
    bool isRegisteredForRemoteNotifications() const { return registeredTypes_.has_value(); }
    std::optional<int> registeredNotificationTypes() const { return registeredTypes_; }

    // The status bar's wish only: the window applies it to the application frame and posts the frame
    // notifications, so it observes this flag.
    bool statusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);
    Subscription observeStatusBarHidden(std::function<void(bool hidden)> changed);
    // Called on every change of the state, before the delegate hears of it.
    Subscription observeApplicationState(std::function<void(ApplicationState)> changed);

    // Entry points of the outside world. Each answers false and does nothing when it does not apply to
    // the current state (a second launch, becoming active while active, anything before the launch).
    bool launch(LaunchOptions options);
    // From the background this enters the foreground first.
    bool becomeActive();
    bool resignActive();
    // From the active state this resigns first.
    bool enterBackground();
    bool enterForeground();
    // An address of the app's own scheme opens the running app; the delegate's answer is returned.
    bool receiveOpenUrl(const std::string& url);
    // The payload as JSON text; anything but an object is refused.
    bool receiveRemoteNotification(const std::string& payloadJson);
    // The push service's answers; kept and handed over at every registration.
    void deliverDeviceToken(const Bytes& token);
    void failRemoteNotificationRegistration(const std::string& error);

    // The scheme of an address in lower case; none when the address has no well-formed scheme.
    static std::optional<std::string> schemeOf(const std::string& url);

  private:
    void changeState(ApplicationState state);
    void answerRegistration();
    void postToDelegate(std::function<void(ApplicationDelegate&)> call);
    ApplicationDelegate* delegate() const { return *delegate_; }

    RunLoop& loop_;
    NotificationCenter& notifications_;
    // Shared with the subscription and with posted answers, so neither calls a delegate that is gone.
    std::shared_ptr<ApplicationDelegate*> delegate_ = std::make_shared<ApplicationDelegate*>(nullptr);
    bool launched_ = false;
    ApplicationState state_ = ApplicationState::Inactive;
    LaunchOptions launchOptions_;
    int badgeNumber_ = 0;
    std::optional<int> registeredTypes_;
    std::optional<Bytes> deviceToken_;
    std::optional<std::string> registrationError_;
    bool statusBarHidden_ = false;
    SubscriberList<bool> statusBarObservers_;
    SubscriberList<int> badgeObservers_;
    SubscriberList<ApplicationState> stateObservers_;
};

}  // namespace platform
