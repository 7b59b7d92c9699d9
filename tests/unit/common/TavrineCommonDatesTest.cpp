/*
 * Checks the date texts of TavrineCommon and the 30-day rule for emptying the cache, against a
 * fake clock and a fake device zone. The calls under test share two things: the loop's clock and
 * the text under udDeviceCacheClearDate. Tests set these, then ask isCacheClear, which weighs the
 * stored wall-clock text against now. The text carries no zone, so a change of the device's zone
 * shifts the instant it stands for.
 */
#include <gtest/gtest.h>

#include "common/TavrineCommon.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakePlatformTest;

namespace {

// The fake clock starts at 2015-03-04 05:06:07 UTC; the default device lives in Tokyo (UTC+9).
constexpr double kThirtyDays = 2592000;

class TavrineCommonDatesTest : public FakePlatformTest {
  protected:
    void storeClearDate(const std::string& text) { defaults().setString("udDeviceCacheClearDate", text); }
    // The long form of an instant relative to now, in the device's zone of the moment.
    std::string longFormAt(double secondsFromNow) {
        // getNowDate takes its time from the loop, so the clock is moved for that one call and
        // then put back; otherwise later checks would run at the shifted time.
        const double now = loop().now();
        loop().setNow(now + secondsFromNow);
        std::string text = TavrineCommon::getNowDate("1");
        loop().setNow(now);
        return text;
    }
};

}  // namespace

TEST_F(TavrineCommonDatesTest, GivesTheLongFormForKindOneAndTheCompactFormOtherwise) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"1", "2015-03-04 14:06:07"}, {"0", "20150304140607"},  {"", "20150304140607"},
        {"2", "20150304140607"},      {"01", "20150304140607"}, {std::nullopt, "20150304140607"},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(TavrineCommon::getNowDate(kind), expected);
}

TEST_F(TavrineCommonDatesTest, FollowsTheDeviceZoneAndDropsFractionsOfSeconds) {
    loop().setNow(loop().now() + 0.999);
    fakes.deviceProfile().timeZone = "UTC";
    EXPECT_EQ(TavrineCommon::getNowDate("1"), "2015-03-04 05:06:07");
    // New York is at UTC-5 on this day, so 05:06:07 UTC becomes 00:06:07 there; the 0.999 s added
    // above does not round up to second 08.
    fakes.deviceProfile().timeZone = "America/New_York";
    EXPECT_EQ(TavrineCommon::getNowDate("0"), "20150304000607");
}

TEST_F(TavrineCommonDatesTest, TellsWhetherTheCacheIsDue) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool due;
    };
    // The limit is inclusive: a text 2592000 s old is due, one 2591999 s old is not. A missing,
    // empty or unreadable text counts as due, a future one does not.
    const Case cases[] = {
        {"never emptied", std::nullopt, true},
        {"exactly 30 days ago", longFormAt(-kThirtyDays), true},
        {"one second less", longFormAt(-kThirtyDays + 1), false},
        {"a year ago", longFormAt(-365 * 86400.0), true},
        {"just now", longFormAt(0), false},
        {"in the future", longFormAt(kThirtyDays * 2), false},
        {"empty", "", true},
        {"unreadable", "yesterday", true},
        {"compact form", "20150101000000", true},
        {"no such day", "2015-02-30 00:00:00", true},
    };
    for (const auto& c : cases) {
        if (c.stored)
            storeClearDate(*c.stored);
        else
            defaults().removeObjectForKey("udDeviceCacheClearDate");
        EXPECT_EQ(TavrineCommon::isCacheClear(), c.due) << c.name;
    }
}

TEST_F(TavrineCommonDatesTest, ReadsTheStoredTextInTheZoneOfTheMoment) {
    // Emptied 30 days ago as Tokyo saw it. In a zone one hour ahead of Tokyo the same wall-clock text is
    // an hour earlier, so it is due; in a zone one hour behind it is an hour later, so it is not.
    storeClearDate(longFormAt(-kThirtyDays));
    fakes.deviceProfile().timeZone = "Asia/Vladivostok";  // UTC+10
    EXPECT_TRUE(TavrineCommon::isCacheClear());
    fakes.deviceProfile().timeZone = "Asia/Shanghai";  // UTC+8
    EXPECT_FALSE(TavrineCommon::isCacheClear());
}

TEST_F(TavrineCommonDatesTest, GetCacheClearDateReadsBothTextsOnlyForAStoredText) {
    std::optional<double> nowDate;
    std::optional<double> storedDate;
    // An empty stored text still yields the current long form but leaves both dates unset.
    EXPECT_EQ(TavrineCommon::getCacheClearDate("", nowDate, storedDate), "2015-03-04 14:06:07");
    EXPECT_FALSE(nowDate);
    EXPECT_FALSE(storedDate);
    // Both dates pass through texts of whole seconds, so the half second is lost: nowDate equals
    // the start time, and 14:06:00 lies 7 s before it.
    loop().setNow(loop().now() + 0.5);
    TavrineCommon::getCacheClearDate("2015-03-04 14:06:00", nowDate, storedDate);
    EXPECT_EQ(nowDate, platform::fake::FakeRunLoop::kDefaultStartTime);
    EXPECT_EQ(storedDate, platform::fake::FakeRunLoop::kDefaultStartTime - 7);
}

TEST_F(TavrineCommonDatesTest, RemoveAllCacheEmptiesTheCacheAndRestartsThePeriod) {
    TavrineCommon::removeAllCache();
    EXPECT_EQ(fakes.urlCache().clearCount(), 1u);
    EXPECT_EQ(defaults().storedValue("udDeviceCacheClearDate"), "2015-03-04 14:06:07");
    EXPECT_EQ(defaults().synchronizeCount(), 1u);
    // The text just stored starts a new period, and exactly 30 days later the cache is due again.
    EXPECT_FALSE(TavrineCommon::isCacheClear());
    loop().setNow(loop().now() + kThirtyDays);
    EXPECT_TRUE(TavrineCommon::isCacheClear());
}
