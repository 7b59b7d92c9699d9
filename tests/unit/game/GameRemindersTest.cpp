#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/game/GameScreenParts.h"

namespace game_test {
namespace {

using platform::LocalNotification;

class GameReminders : public GameScreenParts {
  protected:
    std::vector<LocalNotification> scheduled() {
        return fakes.app().localNotificationCenter().scheduledLocalNotifications();
    }
    std::optional<LocalNotification> scheduledOf(const std::string& kind) {
        for (const auto& notification : scheduled())
            if (notification.userInfo.at("LOCAL_NOTIF_KEY") == kind)
                return notification;
        return std::nullopt;
    }
};

// Page requests with parameters schedule the reminders of the default message list: stamina from any page,
// story endings below "/story/result", birthdays below "/mypage/top". The name comes decoded from the page,
// else from the default names. The clock stands at 2015-03-04 14:06:07 in Tokyo.
TEST_F(GameReminders, PageParametersScheduleTheirReminders) {
    showStartPage();
    const std::string site = kSite;
    const struct {
        std::string page;
        const char* kind;
        std::optional<std::string> body;
        double delay;
    } cases[] = {
        {site + "/quest/top?StaminaRecoveryTimeInterval=1800&OriginalCharaId=1&HeroinName=%E3%82%A2%E3%83%AA",
         "1", "アリ、体力は戻ったか？早く顔を見せてくれ。", 1800},
        {site + "/event/fes_top?StaminaRecoveryTimeInterval=600&FesCharaId=&HeroinName=", "1",
         "フェスのスタミナが全回復しました！リリアさん、フェスに参加しましょう。", 600},
        {site + "/story/result?StoryBranchType=3&CharaId=2", "2",
         "リリアさん、あなたと迎えたこの結末を、一生大切にします。", 3600},
        {site + "/story/result?StoryBranchType=1&CharaId=9&HeroinName=%E3%83%A6", "2",
         "ユさん、ノーマルエンドおめでとうございます！ハッピーエンドも目指してみませんか？", 3600},
        {site + "/mypage/top?HeroinBirthday=20000306&CharaId=3&HeroinName=%E3%82%BB", "3",
         "今日はカイの誕生日です。セさん、お祝いの言葉を届けましょう！", 2 * 86400 - (4 * 3600 + 6 * 60 + 7)},
        {site + "/quest/top?StoryBranchType=3&HeroinBirthday=20000306", "", std::nullopt, 0},
        {site + "/story/result?StoryBranchType=5", "", std::nullopt, 0},
        {site + "/quest/top", "", std::nullopt, 0},
        {site + "/quest/top?StaminaRecoveryTimeInterval=60&HeroinName=bad%zz", "", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        fakes.app().localNotificationCenter().cancelAllLocalNotifications();
        web().simulateLinkClick(c.page);
        if (!c.body) {
            EXPECT_TRUE(scheduled().empty());
            continue;
        }
        ASSERT_EQ(scheduled().size(), 1u);
        EXPECT_EQ(scheduled()[0].userInfo.at("LOCAL_NOTIF_KEY"), c.kind);
        EXPECT_EQ(scheduled()[0].alertBody, *c.body);
        EXPECT_EQ(scheduled()[0].fireDate, loop().now() + c.delay);
    }
}

// Without "LOCAL_PUSH=1" the view load stops every kind and pages schedule nothing; the player's switch off
// keeps pages from scheduling too.
TEST_F(GameReminders, BothGatesMustBeOpen) {
    TavrineCommon::localNotificationStart(std::string("体力"), 600, "1");
    writeList("settings_list.txt", "LOCAL_PUSH=0\n");
    showStartPage();
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(defaults().stringForKey("udStaminaRecoveryMessage"), "");
    web().simulateLinkClick(std::string(kSite) + "/quest/top?StaminaRecoveryTimeInterval=60");
    EXPECT_TRUE(scheduled().empty());

    window.reset();
    writeList("settings_list.txt", "LOCAL_PUSH=1\n");
    defaults().setString("udLocalNotificationOnOff", "0");
    showStartPage();
    web().simulateLinkClick(std::string(kSite) + "/quest/top?StaminaRecoveryTimeInterval=60");
    EXPECT_TRUE(scheduled().empty());
}

// Every "TavrineViewActive" schedules the recorded reminders again for what remains of their delays, once
// the application delegate has cancelled them on becoming active.
TEST_F(GameReminders, BecomingActiveArmsTheRemindersForWhatRemains) {
    showStartPage();
    web().simulateLinkClick(std::string(kSite) + "/quest/top?StaminaRecoveryTimeInterval=3600");
    web().simulateLinkClick(std::string(kSite) + "/story/result?StoryBranchType=4");
    fakes.app().localNotificationCenter().cancelAllLocalNotifications();
    loop().advance(600);
    fakes.notificationCenter().postNotification("TavrineViewActive");
    ASSERT_TRUE(scheduledOf("1"));
    EXPECT_EQ(scheduledOf("1")->fireDate, loop().now() + 3000);
    ASSERT_TRUE(scheduledOf("2"));
    EXPECT_EQ(scheduledOf("2")->fireDate, loop().now() + 3000);
    EXPECT_EQ(defaults().stringForKey("udEndClearNoticeTime"), "3000");

    defaults().setString("udLocalNotificationOnOff", "0");
    fakes.app().localNotificationCenter().cancelAllLocalNotifications();
    fakes.notificationCenter().postNotification("TavrineViewActive");
    EXPECT_TRUE(scheduled().empty());
}

}  // namespace
}  // namespace game_test
