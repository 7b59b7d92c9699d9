/*
 * Feeds PushNotification device tokens and remote pushes, then reads the effects back from the
 * test platform: stored defaults, open alerts, the icon badge and the audio track records. The
 * fixture launches the host before a test body runs, and the table test puts the host in a chosen
 * state before each delivery, because the same payload acts differently in each state. Alerts,
 * badge and track records outlive a single push, so a test that sends several must reset them or
 * note where they stood.
 */
#include <gtest/gtest.h>

#include "app/PushNotification.h"
#include "unit/title/StartupTestFixture.h"

using platform::ApplicationState;
using platform::NotificationPayload;
using startup_test::StartupTestFixture;

namespace {

class PushNotificationTest : public StartupTestFixture {
  protected:
    PushNotificationTest() { host().launch({}); }

    // Inactive can be reached from two sides: resignActive() is tried first, and only when it
    // returns false does the host come in through enterForeground(). The final check makes sure
    // that the host really arrived, whichever way it took.
    void enter(ApplicationState state) {
        if (state == ApplicationState::Active)
            host().becomeActive();
        if (state == ApplicationState::Inactive && !host().resignActive())
            host().enterForeground();
        if (state == ApplicationState::Background)
            host().enterBackground();
        ASSERT_EQ(host().applicationState(), state);
    }
    // Keeps the order of the alert list, so comparing the result checks the number of alerts and
    // their order as well as the texts.
    std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& alert : alerts().alerts())
            messages.push_back(alert.message);
        return messages;
    }
    PushNotification push;
};

}  // namespace

TEST_F(PushNotificationTest, DeviceTokenTextGroupsFourBytes) {
    // The lengths are spelled out because a token may hold a zero byte: without the 6, the second
    // token would end after its first four bytes. Its two left-over bytes form a short last group,
    // "000f", with no filling.
    const struct {
        platform::Bytes token;
        const char* text;
    } rows[] = {
        {std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8), "01234567-89abcdef"},
        {std::string("\xde\xad\xbe\xef\x00\x0f", 6), "deadbeef-000f"},
        {std::string(32, '\xa5'), "a5a5a5a5-a5a5a5a5-a5a5a5a5-a5a5a5a5-a5a5a5a5-a5a5a5a5-a5a5a5a5-a5a5a5a5"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PushNotification::deviceTokenText(row.token), row.text);
    // Checks the expected text itself: 32 bytes give 64 hex digits in 8 groups, and 7 hyphens
    // between them make 71.
    EXPECT_EQ(std::string(rows[2].text).size(), 71u);
}

TEST_F(PushNotificationTest, TheTokenIsStoredAtOnceAndAFailureKeepsIt) {
    push.applicationDidRegisterForRemoteNotificationsWithDeviceToken(std::string("\x0a\x0b\x0c\x0d\x0e", 5));
    EXPECT_EQ(storedText("latestDeviceToken"), "0a0b0c0d-0e");
    // The token is written and synchronized before the callback returns; no queued work has been
    // run here.
    EXPECT_EQ(defaults().synchronizeCount(), 1u);
    push.applicationDidFailToRegisterForRemoteNotificationsWithError("no service");
    EXPECT_EQ(storedText("latestDeviceToken"), "0a0b0c0d-0e");
}

TEST_F(PushNotificationTest, RunningPushesActByApplicationState) {
    // Each row starts with a badge of 7, so a 7 here means the push left the badge alone. The
    // sounds are file names of tracks that the push left playing.
    struct Row {
        ApplicationState state;
        const char* payload;
        std::vector<std::string> alerts;
        int badge;
        std::vector<std::string> sounds;
    };
    const std::vector<std::string> none;
    // Inactive applies alert, badge and sound; Active shows only the alert; Background does
    // nothing. Badge text counts by its leading digits, so "12 new" gives 12 and "none" gives 0. A
    // missing sound file does not end the walk, as the badge of 2 after "missing.caf" shows, while
    // the sound "chime" does end it and "Late" is not shown.
    const Row rows[] = {
        {ApplicationState::Inactive,
         R"({"aps":{"alert":"Hello","badge":3,"sound":"quarlo_base.mp3"}})",
         {"Hello"},
         3,
         {"quarlo_base.mp3"}},
        {ApplicationState::Active,
         R"({"aps":{"alert":"Hello","badge":3,"sound":"quarlo_base.mp3"}})",
         {"Hello"},
         7,
         none},
        {ApplicationState::Background, R"({"aps":{"alert":"Hello","badge":3,"sound":"quarlo_base.mp3"}})",
         none, 7, none},
        {ApplicationState::Inactive, R"({"aps":{"badge":0}})", none, 0, none},
        {ApplicationState::Inactive, R"({"aps":{"badge":"12 new"}})", none, 12, none},
        {ApplicationState::Inactive, R"({"aps":{"badge":"none"}})", none, 0, none},
        // The walk follows the payload's order and stops at the first entry it cannot read.
        {ApplicationState::Inactive, R"({"aps":{"badge":5,"sound":"chime","alert":"Late"}})", none, 5, none},
        {ApplicationState::Inactive,
         R"({"aps":{"alert":"First"},"n":1,"x":{"alert":"Never"}})",
         {"First"},
         7,
         none},
        {ApplicationState::Inactive, R"({"aps":{"alert":{"body":"rich"},"badge":4}})", none, 7, none},
        {ApplicationState::Inactive, R"({"aps":{"sound":"missing.caf","badge":2}})", none, 2, none},
        {ApplicationState::Active, R"({"aps":{"badge":"x","alert":"Still"}})", {"Still"}, 7, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.payload);
        // Walks a copy, because dismissing an alert takes it out of the list that alerts()
        // returns.
        for (const auto& alert : std::vector<platform::Alert>(alerts().alerts()))
            alerts().dismiss(alert.id);
        host().setApplicationIconBadgeNumber(7);
        // Track records pile up over the rows, so only those from this index on belong to the
        // current row.
        const auto tracksBefore = app.audioTrackFactory().records().size();
        enter(row.state);

        push.applicationDidReceiveRemoteNotification(NotificationPayload::parse(row.payload));
        EXPECT_EQ(alertMessages(), row.alerts);
        EXPECT_EQ(host().applicationIconBadgeNumber(), row.badge);
        std::vector<std::string> sounds;
        const auto& records = app.audioTrackFactory().records();
        // A track that was created but is not playing is left out. When a path has no slash, rfind
        // gives npos, and adding 1 wraps to 0, which keeps the whole path.
        for (std::size_t i = tracksBefore; i < records.size(); ++i)
            if (records[i]->playing)
                sounds.push_back(records[i]->path.substr(records[i]->path.rfind('/') + 1));
        EXPECT_EQ(sounds, row.sounds);
    }
}

TEST_F(PushNotificationTest, TheAlertIsPlainAndTheSoundIsKeptUntilItEnds) {
    push.applicationDidReceiveRemoteNotification(
        NotificationPayload::parse(R"({"aps":{"alert":"One","sound":"quarlo_base.mp3"}})"));
    // This push has no sound, so the last track record is still the one from the first push.
    push.applicationDidReceiveRemoteNotification(NotificationPayload::parse(R"({"aps":{"alert":"Two"}})"));
    ASSERT_EQ(alerts().alerts().size(), 2u);
    const auto& first = alerts().alerts()[0];
    EXPECT_EQ(first.title, "クオルロ");
    EXPECT_EQ(first.buttons, std::vector<std::string>{"閉じる"});
    // With two alerts open, the object remembers the id of the newer one.
    EXPECT_EQ(push.alert(), alerts().alerts()[1].id);

    auto record = app.audioTrackFactory().records().back();
    EXPECT_TRUE(record->alive);
    EXPECT_TRUE(app.audioTrackFactory().finishPlaying(*record));
    // The track is expected to be gone only after the queued work has run, not directly on the
    // finish report.
    fakes.runUntilIdle();
    EXPECT_FALSE(record->alive);
    // Tapping the older alert closes that one alone. The reference points into the alert list, so
    // it must not be used after this call.
    ASSERT_TRUE(alerts().tapButton(first.id, 0));
    EXPECT_EQ(alerts().alerts().size(), 1u);
}
