/*
 * Checks the scheduled list of the local notification fake and its firing on a fake clock.
 * Scheduling adds to the list, and when the run loop's time reaches a fire date the notification
 * leaves the list and goes to the presenter and the delivered record. The fixture's presenter
 * notes only the kind of each, which gives the firing order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/FakeLocalNotificationCenter.h"
#include "platform/fake/FakeRunLoop.h"

using namespace platform;
using namespace platform::fake;

namespace {

// Equal arguments build equal notifications, which cancelling by equality relies on.
LocalNotification reminder(double fireDate, const std::string& kind) {
    LocalNotification n;
    n.fireDate = fireDate;
    n.alertBody = "reminder " + kind;
    n.alertAction = "Open";
    n.soundName = LocalNotification::kDefaultSoundName;
    n.userInfo = {{"LOCAL_NOTIF_KEY", kind}};
    return n;
}

struct CenterFixture : ::testing::Test {
    FakeRunLoop loop;
    FakeLocalNotificationCenter center{loop};
    std::vector<std::string> presented;
    void SetUp() override {
        // at() throws when the key is missing, so a notification whose user info was lost would
        // fail the test.
        center.setPresenter(
            [this](const LocalNotification& n) { presented.push_back(n.userInfo.at("LOCAL_NOTIF_KEY")); });
    }
};

}  // namespace

TEST_F(CenterFixture, ListsInScheduleOrderAndCancelsByEquality) {
    const auto stamina = reminder(loop.now() + 3600, "1");
    const auto ending = reminder(loop.now() + 60, "2");
    center.scheduleLocalNotification(stamina);
    center.scheduleLocalNotification(ending);
    // An equal notification may be scheduled twice; both entries are kept.
    center.scheduleLocalNotification(stamina);
    EXPECT_EQ(center.scheduledLocalNotifications(),
              (std::vector<LocalNotification>{stamina, ending, stamina}));

    auto copy = center.scheduledLocalNotifications().front();
    // Takes out only the first equal entry: {stamina, ending, stamina} becomes {ending, stamina}.
    center.cancelLocalNotification(copy);
    center.cancelLocalNotification(reminder(loop.now() + 60, "3"));  // not scheduled: nothing
    EXPECT_EQ(center.scheduledLocalNotifications(), (std::vector<LocalNotification>{ending, stamina}));
    center.cancelAllLocalNotifications();
    EXPECT_TRUE(center.scheduledLocalNotifications().empty());
    // Goes past both fire dates, 60 and 3600 seconds, to show that cancelled notifications never
    // fire.
    loop.advance(7200);
    EXPECT_TRUE(presented.empty());
    // The cancel that matched nothing is logged as well, hence two "cancel" entries.
    EXPECT_EQ(center.calls(), (std::vector<std::string>{"schedule", "schedule", "schedule", "cancel",
                                                        "cancel", "cancelAll"}));
}

TEST_F(CenterFixture, FiresOnTheClockAndLeavesTheList) {
    center.scheduleLocalNotification(reminder(loop.now() + 3600, "1"));
    center.scheduleLocalNotification(reminder(loop.now() + 60, "2"));
    center.scheduleLocalNotification(reminder(loop.now() - 5, "3"));  // already due: on the next turn
    EXPECT_TRUE(presented.empty());
    loop.runUntilIdle();
    EXPECT_EQ(presented, (std::vector<std::string>{"3"}));
    // Stops half a second short of the 60 second date; the next step reaches it exactly, which is
    // enough to fire.
    loop.advance(59.5);
    EXPECT_EQ(presented.size(), 1u);
    loop.advance(0.5);
    EXPECT_EQ(presented, (std::vector<std::string>{"3", "2"}));
    ASSERT_EQ(center.scheduledLocalNotifications().size(), 1u);
    // 60 + 3540 = 3600 seconds, the date of the remaining notification.
    loop.advance(3540);
    EXPECT_EQ(presented, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_TRUE(center.scheduledLocalNotifications().empty());
    EXPECT_EQ(center.delivered().size(), 3u);
}
