/*
 * Runs the local reminders on the fake app and reads the outcome back from two places: the
 * notifications held by the fake center and the records kept in the defaults. setNotice and
 * localNotificationStart write both, localNotificationStop clears both, and setLocalNotification
 * rebuilds a notification from the records alone. The kinds are the strings "1", "2" and "3", with
 * records under udStaminaRecovery, udEndClear and udBirthday. Tests move the loop's clock by hand,
 * so fire dates and remaining delays can be compared to the second.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "media/LocalReminder.h"
#include "platform/fake/FakeAppServices.h"
#include "support/FakePlatformTest.h"

namespace {

using platform::LocalNotification;

class LocalReminderTest : public platform::fake::FakePlatformTest {
  protected:
    // Moves the clock to a local time of the device's zone (Tokyo), "yyyyMMdd HH:mm:ss".
    void setLocalTime(const std::string& text) {
        const auto at = TavrineCommon::readDate(text, "%Y%m%d %H:%M:%S");
        // A fatal assertion leaves only this helper, so after an unreadable text the test body
        // goes on with the clock where it was.
        ASSERT_TRUE(at) << text;
        loop().setNow(*at);
    }
    // Returns a fresh copy on each call, so an index used before a setNotice or a stop may mean
    // another reminder afterwards.
    std::vector<LocalNotification> scheduled() {
        return fakes.app().localNotificationCenter().scheduledLocalNotifications();
    }
    // No value means the key was never written, while a cleared record reads as an empty string.
    std::optional<std::string> stored(const std::string& key) { return defaults().stringForKey(key); }
};

// Both gates must be on; a missing switch counts as on and is stored so.
TEST_F(LocalReminderTest, RemindersNeedTheSettingAndThePlayersSwitch) {
    // Has to come before the first isEnabled, because that call writes the switch.
    EXPECT_FALSE(stored(UserDefaultsKeys::kLocalNotificationOnOff));
    EXPECT_TRUE(LocalReminder::isEnabled(std::string("1")));
    EXPECT_EQ(stored(UserDefaultsKeys::kLocalNotificationOnOff), "1");
    // The stored switch is "1" by now, so these two refusals come from the argument alone: a
    // missing argument counts as off, unlike a missing switch.
    EXPECT_FALSE(LocalReminder::isEnabled(std::string("0")));
    EXPECT_FALSE(LocalReminder::isEnabled(std::nullopt));
    defaults().setString(UserDefaultsKeys::kLocalNotificationOnOff, "0");
    EXPECT_FALSE(LocalReminder::isEnabled(std::string("1")));
}

TEST_F(LocalReminderTest, TheNameFillsEveryPlaceholder) {
    const StringDictionary defaultNames = {{"1", "アリシア"}, {"2", ""}};
    // The page's name is used if it is not empty, then the default name of the id, then nothing.
    // With id "1" and the name "" the text gets アリシア; with id "2", whose default is empty,
    // "[HEROIN_NAME]!" shrinks to "!".
    const struct {
        const char* what;
        std::optional<std::string> text;
        std::string id;
        std::optional<std::string> name;
        std::optional<std::string> filled;
    } cases[] = {
        {"the page's name, twice", "[HEROIN_NAME]と[HEROIN_NAME]", "1", "セレナ", "セレナとセレナ"},
        {"no page name: the default of the id", "[HEROIN_NAME]が待っています", "1", "",
         "アリシアが待っています"},
        {"a missing page name too", "[HEROIN_NAME]!", "1", std::nullopt, "アリシア!"},
        {"an empty default: nothing", "[HEROIN_NAME]!", "2", "", "!"},
        {"no default at all: nothing", "[HEROIN_NAME]!", "9", std::nullopt, "!"},
        {"no placeholder: unchanged", "体力が回復しました", "1", "セレナ", "体力が回復しました"},
        {"no text stays none", std::nullopt, "1", "セレナ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalReminder::convertLocalNotificationMessage(c.text, c.id, c.name, defaultNames),
                  c.filled)
            << c.what;
}

// The character's text, else the "0" entry; the reminder and its three records replace the kind's
// earlier ones, and a missing text leaves them as they were.
TEST_F(LocalReminderTest, NoticesPickTheTextAndReplaceTheKindsReminder) {
    setLocalTime("20230601 09:00:00");
    const StringDictionary table = {{"0", "みんなの体力"}, {"2", "[HEROIN_NAME]の体力"}};
    // The arguments are the character's id, the name, the delay in seconds, the texts, the default
    // names and the kind. Id "2" has its own entry, whose placeholder becomes セレナ; id "7" has none
    // and gets the text under "0".
    LocalReminder::setNotice(std::string("2"), std::string("セレナ"), 1800, table, {}, "1");
    LocalReminder::setNotice(std::string("7"), std::nullopt, 600, table, {}, "2");
    ASSERT_EQ(scheduled().size(), 2u);
    // A copy, since the list returned by scheduled() is gone at the end of the statement and a
    // pointer into it would dangle.
    const LocalNotification stamina = scheduled()[0];
    EXPECT_EQ(stamina.alertBody, "セレナの体力");
    // The clock has not moved since the call, so this is 09:30:00 exactly.
    EXPECT_EQ(stamina.fireDate, loop().now() + 1800);
    EXPECT_EQ(stamina.alertAction, "Open");
    EXPECT_EQ(stamina.soundName, LocalNotification::kDefaultSoundName);
    EXPECT_EQ(stamina.userInfo, (std::map<std::string, std::string>{{"LOCAL_NOTIF_KEY", "1"}}));
    EXPECT_EQ(scheduled()[1].alertBody, "みんなの体力");
    EXPECT_EQ(stored("udStaminaRecoverySetTime"), "20230601090000");
    EXPECT_EQ(stored("udStaminaRecoveryNoticeTime"), "1800");
    EXPECT_EQ(stored("udStaminaRecoveryMessage"), "セレナの体力");

    loop().advance(60);
    // An empty id also falls back to the "0" entry, and a delay of 0 is still scheduled and
    // recorded.
    LocalReminder::setNotice(std::string(""), std::nullopt, 0, table, {}, "1");
    ASSERT_EQ(scheduled().size(), 2u);
    // The replaced reminder was cancelled and added again, so it now stands last and kind "2" has
    // moved to the front.
    EXPECT_EQ(scheduled()[0].userInfo.at("LOCAL_NOTIF_KEY"), "2");
    EXPECT_EQ(scheduled()[1].alertBody, "みんなの体力");
    EXPECT_EQ(stored("udStaminaRecoveryNoticeTime"), "0");

    // With no texts at all there is nothing to show, so the call must not cancel the reminder or
    // touch the message left by the call before.
    LocalReminder::setNotice(std::string("2"), std::nullopt, 300, {}, {}, "1");
    EXPECT_EQ(scheduled().size(), 2u);
    EXPECT_EQ(stored("udStaminaRecoveryMessage"), "みんなの体力");
}

// Stopping clears the kind's records and cancels its reminder only; other kinds stay.
TEST_F(LocalReminderTest, StoppingClearsTheRecordsAndCancelsTheKindsReminder) {
    TavrineCommon::localNotificationStart(std::string("体力"), 60, "1");
    TavrineCommon::localNotificationStart(std::string("誕生日"), 120, "3");
    TavrineCommon::localNotificationStop("1");
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].alertBody, "誕生日");
    // The records are overwritten with empty strings rather than removed.
    for (const char* key :
         {"udStaminaRecoverySetTime", "udStaminaRecoveryNoticeTime", "udStaminaRecoveryMessage"})
        EXPECT_EQ(stored(key), "") << key;
    EXPECT_EQ(stored("udBirthdayMessage"), "誕生日");
    // An unknown kind cancels nothing.
    TavrineCommon::localNotificationStop("9");
    EXPECT_EQ(scheduled().size(), 1u);
}

TEST_F(LocalReminderTest, StaminaDelaysAreTheLeadingIntegerHeldInRange) {
    // Leading blanks are skipped, then a sign and digits are read up to the first other character,
    // so " 600s" gives 600. Text without digits gives 0, and a number too large for 32 bits stops
    // at the nearest limit instead of wrapping.
    const struct {
        const char* text;
        std::int32_t delay;
    } cases[] = {
        {"1800", 1800},
        {" 600s", 600},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483648},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalReminder::staminaDelay(c.text), c.delay) << c.text;
}

// The birthday counts from 1 to 7 days ahead, today excluded, and falls due at 10:00 of that day; around
// the turn of the year a January birthday is next year's.
TEST_F(LocalReminderTest, BirthdaysCountOnlyInTheWeekAhead) {
    // Tokyo has no daylight saving time, so a day there has this many seconds.
    constexpr std::int32_t day = 86400;
    // The year of birth plays no part. From 20 December 09:00 to 22 December 10:00 is two days and
    // an hour; from 26 December 12:00 to 31 December 10:00 is five days less two hours. 29
    // February counts in 2024 but gives nothing in 2023, which lacks that day. Seven digits,
    // dashes or a month 13 give nothing either.
    const struct {
        const char* now;
        const char* birthday;
        std::optional<std::int32_t> delay;
    } cases[] = {
        {"20231220 09:00:00", "19991222", 2 * day + 3600}, {"20231228 09:00:00", "20000102", 5 * day + 3600},
        {"20231220 09:00:00", "20000102", std::nullopt},   {"20231226 12:00:00", "19991231", 5 * day - 7200},
        {"20231231 23:00:00", "20000101", 11 * 3600},      {"20231220 09:00:00", "19991220", std::nullopt},
        {"20230601 09:00:00", "20000608", 7 * day + 3600}, {"20230601 09:00:00", "20000609", std::nullopt},
        {"20230601 11:00:00", "20000602", 23 * 3600},      {"20230225 09:00:00", "20000229", std::nullopt},
        {"20240225 09:00:00", "20000229", 4 * day + 3600}, {"20230601 09:00:00", "2000060", std::nullopt},
        {"20230601 09:00:00", "2000-6-2", std::nullopt},   {"20230601 09:00:00", "20001340", std::nullopt},
    };
    for (const auto& c : cases) {
        // The cases are not in date order, so the clock is set outright and may jump back.
        setLocalTime(c.now);
        EXPECT_EQ(LocalReminder::birthdayDelay(c.birthday), c.delay) << c.now << " " << c.birthday;
    }
}

// Re-arming schedules what remains of the recorded delay; a reminder whose delay has run out, or whose
// set time cannot be read, stays as it is recorded and is not scheduled.
TEST_F(LocalReminderTest, RearmingSchedulesWhatRemains) {
    setLocalTime("20230601 09:00:00");
    TavrineCommon::localNotificationStart(std::string("体力"), 3600, "1");
    // Empties the center but leaves the records, so what appears next can only come from them.
    fakes.app().localNotificationCenter().cancelAllLocalNotifications();
    loop().advance(600);
    // 600 of the 3600 seconds have passed, which leaves 3000.
    LocalReminder::setLocalNotification("1");
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].fireDate, loop().now() + 3000);
    // The set time moves along with the delay; if only the delay were rewritten, the next
    // re-arming would take off the same 600 seconds again.
    EXPECT_EQ(stored("udStaminaRecoverySetTime"), "20230601091000");
    EXPECT_EQ(stored("udStaminaRecoveryNoticeTime"), "3000");

    fakes.app().localNotificationCenter().cancelAllLocalNotifications();
    // Brings the remainder to exactly 0, which already counts as run out.
    loop().advance(3000);
    LocalReminder::setLocalNotification("1");
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(stored("udStaminaRecoveryMessage"), "体力");

    defaults().setString("udEndClearSetTime", "not a time");
    defaults().setString("udEndClearNoticeTime", "3600");
    defaults().setString("udEndClearMessage", "結末");
    LocalReminder::setLocalNotification("2");
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(stored("udEndClearSetTime"), "not a time");

    // Kind "3" has no records in this test, and re-arming it must do nothing.
    LocalReminder::setLocalNotification("3");
    EXPECT_TRUE(scheduled().empty());
}

}  // namespace
