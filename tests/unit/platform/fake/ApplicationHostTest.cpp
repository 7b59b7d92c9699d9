/*
 * Drives a fake application host through launch, activation, URL opening, push registration and
 * status bar changes, and checks what reaches its delegate. The fixture joins a run loop, a
 * notification center and the host to a delegate that appends its callbacks to one log. An
 * observer of the active notification writes to the same log, so the order between callbacks and
 * notification is checked too. Life-cycle calls log at once and return whether they applied, while
 * answers to push registration wait on the run loop, which a test must run before looking for
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/fake/FakeApplicationHost.h"
#include "platform/fake/FakeRunLoop.h"

using namespace platform;
using platform::fake::FakeApplicationHost;
using platform::fake::FakeRunLoop;

namespace {

// The switch has no default label, so compilers can warn when a new state is not handled. The "?"
// is reached only by a value outside the three cases.
const char* stateName(ApplicationState state) {
    switch (state) {
        case ApplicationState::Active:
            return "active";
        case ApplicationState::Inactive:
            return "inactive";
        case ApplicationState::Background:
            return "background";
    }
    return "?";
}

// Logs each call with the state the host reports during it.
class LoggingDelegate : public ApplicationDelegate {
  public:
    explicit LoggingDelegate(ApplicationHost& host) : host_(host) {}
    std::vector<std::string> log;

    bool applicationDidFinishLaunchingWithOptions(const LaunchOptions&) override { return add("launch"); }
    void applicationDidBecomeActive() override { add("didBecomeActive"); }
    void applicationWillResignActive() override { add("willResignActive"); }
    void applicationDidEnterBackground() override { add("didEnterBackground"); }
    void applicationWillEnterForeground() override { add("willEnterForeground"); }
    bool applicationOpenUrl(const std::string& url) override { return add("open " + url); }
    void applicationDidRegisterUserNotificationSettings(int types) override {
        add("settings " + std::to_string(types));
    }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const Bytes& token) override {
        add("token " + token);
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
        add("failed " + error);
    }
    void applicationDidReceiveRemoteNotification(const NotificationPayload& payload) override {
        add("push " + payload.dump());
    }

  private:
    // Reads the state at the moment of the callback, so an entry shows on which side of the state
    // change the call came: "willResignActive (active)" means the host had not yet left the active
    // state. The fixed true lets the two bool callbacks return it directly as their acceptance.
    bool add(const std::string& entry) {
        log.push_back(entry + " (" + stateName(host_.applicationState()) + ")");
        return true;
    }
    ApplicationHost& host_;
};

// Member order matters: members are built from top to bottom and destroyed in reverse. The host
// gets a living loop and center, and both subscriptions go before the delegate, host and center
// they involve.
struct HostFixture : ::testing::Test {
    FakeRunLoop loop;
    NotificationCenter notifications;
    FakeApplicationHost host{loop, notifications};
    LoggingDelegate delegate{host};
    // The delegate stays attached while this subscription is held; resetting it detaches the
    // delegate.
    Subscription delegateLink = host.setDelegate(delegate);
    Subscription activeObserver = notifications.addObserver(
        ApplicationHost::kDidBecomeActiveNotification, [this] { delegate.log.push_back("notification"); });
};

}  // namespace

TEST_F(HostFixture, LifeCycleReachesTheDelegateBeforeTheActiveNotification) {
    LaunchOptions options;
    // A URL in the launch options comes to the delegate as a separate open call, after the launch
    // call and while the host is still inactive.
    options.url = "quarlo://?accd=7";
    EXPECT_TRUE(host.launch(options));
    EXPECT_TRUE(host.becomeActive());
    EXPECT_TRUE(host.resignActive());
    EXPECT_TRUE(host.becomeActive());
    // Called while active, this resigns first, so the log gets willResignActive and then
    // didEnterBackground.
    EXPECT_TRUE(host.enterBackground());
    // Coming from the background adds willEnterForeground before didBecomeActive. The earlier
    // return from plain inactive had no such entry.
    EXPECT_TRUE(host.becomeActive());
    EXPECT_EQ(delegate.log,
              (std::vector<std::string>{
                  "launch (inactive)", "open quarlo://?accd=7 (inactive)", "didBecomeActive (active)",
                  "notification", "willResignActive (active)", "didBecomeActive (active)", "notification",
                  "willResignActive (active)", "didEnterBackground (background)",
                  "willEnterForeground (background)", "didBecomeActive (active)", "notification"}));
}

TEST_F(HostFixture, EntriesThatDoNotApplyDoNothing) {
    // Before launch, activation, URLs and pushes are refused and leave no log entry.
    EXPECT_FALSE(host.becomeActive());
    EXPECT_FALSE(host.receiveOpenUrl("quarlo://"));
    EXPECT_FALSE(host.receiveRemoteNotification("{}"));
    ASSERT_TRUE(host.launch({}));
    EXPECT_FALSE(host.launch({}));
    // A launched host starts inactive and not in the background, so there is nothing to resign and
    // no foreground to enter.
    EXPECT_FALSE(host.resignActive());
    EXPECT_FALSE(host.enterForeground());
    ASSERT_TRUE(host.becomeActive());
    EXPECT_FALSE(host.becomeActive());
    EXPECT_EQ(delegate.log,
              (std::vector<std::string>{"launch (inactive)", "didBecomeActive (active)", "notification"}));
}

TEST_F(HostFixture, RemoteNotificationsKeepThePayloadOrderAndRefuseNonObjects) {
    host.launch({});
    // The key "z" stands before "aps" on purpose: a JSON type that sorts its keys would log "aps"
    // first and fail the comparison below.
    EXPECT_TRUE(host.receiveRemoteNotification(R"({"z":{"alert":"a"},"aps":{"sound":"s.caf","badge":3}})"));
    // "[1]" is valid JSON but not an object, and the next input does not parse at all. Both are
    // refused without reaching the delegate.
    EXPECT_FALSE(host.receiveRemoteNotification("[1]"));
    EXPECT_FALSE(host.receiveRemoteNotification("{broken"));
    EXPECT_EQ(delegate.log, (std::vector<std::string>{
                                "launch (inactive)",
                                R"(push {"z":{"alert":"a"},"aps":{"sound":"s.caf","badge":3}} (inactive))"}));
}

TEST_F(HostFixture, PushRegistrationIsAnsweredOnALaterTurnWithWhatWasFed) {
    host.launch({});
    delegate.log.clear();
    host.registerUserNotificationSettings(7);
    host.registerForRemoteNotifications(7);
    EXPECT_TRUE(delegate.log.empty());
    loop.runUntilIdle();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"settings 7 (inactive)"}));  // no token fed yet

    // This answers the registration left open above, but the size stays 1 until the loop runs.
    host.deliverDeviceToken("\x01\x02");
    EXPECT_EQ(delegate.log.size(), 1u);
    loop.runUntilIdle();
    // From here the failure replaces the token as the answer. It is delivered once for being fed
    // and once for the registration that follows, which gives the two equal entries at the end.
    host.failRemoteNotificationRegistration("no push service");
    host.registerForRemoteNotifications(7);
    loop.runUntilIdle();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"settings 7 (inactive)", "token \x01\x02 (inactive)",
                                                      "failed no push service (inactive)",
                                                      "failed no push service (inactive)"}));
}

TEST_F(HostFixture, AReleasedDelegateIsNotCalledBack) {
    host.launch({});
    delegate.log.clear();
    host.deliverDeviceToken("t");
    host.registerForRemoteNotifications(7);
    // The answers are already queued when the delegate is detached, so running the loop shows that
    // they look for it at delivery. The notification still arrives because its observer is a
    // separate subscription.
    delegateLink.reset();
    loop.runUntilIdle();
    host.becomeActive();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"notification"}));
}

TEST_F(HostFixture, FakeOpensOnlyOpenableSchemesAndRecordsEveryAttempt) {
    EXPECT_TRUE(host.openURL("https://example.com/app/id1"));
    EXPECT_FALSE(host.openURL("otherapp://"));
    EXPECT_FALSE(host.canOpenURL("otherapp://"));
    host.addOpenableScheme("OtherApp");
    EXPECT_TRUE(host.canOpenURL("otherapp://"));
    EXPECT_TRUE(host.openURL("otherapp://"));
    EXPECT_FALSE(host.openURL("not a url"));
    using Opened = FakeApplicationHost::OpenedUrl;
    EXPECT_EQ(host.openedUrls(), (std::vector<Opened>{{"https://example.com/app/id1", true},
                                                      {"otherapp://", false},
                                                      {"otherapp://", true},
                                                      {"not a url", false}}));
    // Only the two canOpenURL calls count as queries; the openURL attempts are recorded in
    // openedUrls alone, refused ones included.
    EXPECT_EQ(host.canOpenQueries().size(), 2u);
}

TEST_F(HostFixture, StatusBarChangesAreSignalledOnce) {
    std::vector<bool> seen;
    auto observation = host.observeStatusBarHidden([&](bool hidden) { seen.push_back(hidden); });
    host.setStatusBarHidden(true);
    // Setting the value it already has is no change, so three calls give only two signals.
    host.setStatusBarHidden(true);
    host.setStatusBarHidden(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(host.statusBarHidden());
}
