/*
 * Checks how long observers and alerts stay active. A notification observer is called while its
 * Subscription lives, even if that ends in the middle of a delivery. An alert stays in the list
 * until it is tapped or dismissed, and observers of the alert center hear of each coming and
 * going, with events caused inside a callback placed among the others.
 */
#include <gtest/gtest.h>

#include "platform/AlertCenter.h"
#include "platform/NotificationCenter.h"

using namespace platform;

TEST(NotificationCenter, DeliversInOrderAndStopsWhenTheHandleGoes) {
    NotificationCenter center;
    std::vector<int> calls;
    auto first = center.addObserver("A", [&] { calls.push_back(1); });
    {
        // This handle ends with the block, so 2 is noted once and the second "A" reaches the first
        // observer alone.
        auto second = center.addObserver("A", [&] { calls.push_back(2); });
        center.postNotification("A");
    }
    center.postNotification("A");
    center.postNotification("B");
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(NotificationCenter, AnObserverEndedDuringDeliveryIsNotCalled) {
    NotificationCenter center;
    // Declared ahead of both callbacks because the first one ends it, just before the same
    // delivery would reach it.
    Subscription second;
    int secondCalls = 0;
    auto first = center.addObserver("A", [&] { second.reset(); });
    second = center.addObserver("A", [&] { ++secondCalls; });
    center.postNotification("A");
    EXPECT_EQ(secondCalls, 0);
}

TEST(AlertCenter, OnlyAButtonTapRunsTheCallback) {
    AlertCenter alerts;
    std::vector<int> taps;
    AlertId notice = alerts.show("t", "loading", {});
    AlertId question = alerts.show("t", "q", {"YES", "NO"}, [&](int index) { taps.push_back(index); });
    // The notice was shown without buttons, so index 0 hits nothing and the notice stays.
    EXPECT_FALSE(alerts.tapButton(notice, 0));
    alerts.dismiss(question);
    EXPECT_TRUE(taps.empty());
    AlertId again = alerts.show("t", "q", {"YES", "NO"}, [&](int index) { taps.push_back(index); });
    // The front alert is the newest one, and index 1 is its "NO". The tap also closes it, which
    // leaves only the notice.
    EXPECT_TRUE(alerts.tapFrontButton(1));
    EXPECT_EQ(taps, std::vector<int>{1});
    EXPECT_FALSE(alerts.isShowing(again));
    ASSERT_EQ(alerts.alerts().size(), 1u);
    EXPECT_EQ(alerts.alerts().front().id, notice);
}

TEST(AlertCenter, ReportsEachAlertThatComesAndGoesOnceInOrder) {
    AlertCenter alerts;
    std::vector<std::pair<std::string, bool>> seen;
    auto observer = alerts.observeComingAndGoing(
        [&](const Alert& alert, bool shown) { seen.emplace_back(alert.message, shown); });
    const AlertId first = alerts.show("t", "first", {"OK"});
    alerts.show("t", "second", {"OK"}, [&](int) { alerts.show("t", "from the tap", {}); });
    const AlertId third = alerts.show("t", "third", {});
    EXPECT_TRUE(alerts.tapButton(alerts.alerts()[1].id, 0));
    alerts.dismiss(first);
    // A repeated dismissal reports nothing, and neither does the alignment change below.
    alerts.dismiss(first);
    alerts.setMessageLeftAligned(third, true);
    // "from the tap" comes before the going of "second": the callback runs before the tapped alert
    // is reported as gone.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"first", true},
                                                               {"second", true},
                                                               {"third", true},
                                                               {"from the tap", true},
                                                               {"second", false},
                                                               {"first", false}}));
    EXPECT_TRUE(alerts.isShowing(third));
    EXPECT_FALSE(alerts.isShowing(first));
}
