#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/NotificationNames.h"
#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/TavrineMenuViewController.h"
#include "platform/fake/FakeUrlCache.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

using Menu = TavrineMenuViewController;
using platform::ui::Rect;

// The menu controller alone, its view added to a plain screen as the game screen adds it.
class MenuController : public GameScreenFixture {
  protected:
    explicit MenuController(platform::fake::FakePlatformOptions options = phone4Inch())
        : GameScreenFixture(std::move(options)) {
        makeWindow();
        window->setStatusBarHidden(false);
        menu->setAppId("17");
        menu->setTvxPfUrl(kPf);
        menu->setSiteUrl(kSite);
        closes =
            fakes.notificationCenter().addObserver(NotificationNames::kSupportClose, [this] { ++posted; });
    }
    void open() {
        window->rootViewController()->view().addSubview(*menu);
        webViews.settleAll();
    }
    void close() { menu->view().removeFromSuperview(); }
    platform::fake::FakeWebViewBackend& page() {
        return *dynamic_cast<platform::fake::FakeWebViewBackend*>(menu->outlets().supportWebView->backend());
    }

    std::unique_ptr<Menu> menu = std::make_unique<Menu>();
    int posted = 0;
    platform::Subscription closes;
};

// Entries that lead to a page hand back its address and post "SupportClose"; in transfer mode the four
// that would leave the transfer refuse with an alert and leave the menu open.
TEST_F(MenuController, EntriesSelectTheirPagesExceptWhereTransferRefuses) {
    loop().setNow(1420070400);  // 2015-01-01 09:00:00 in Tokyo
    const struct {
        const char* name;
        void (Menu::*tap)();
        std::string selection;
        bool refusedInTransfer;
    } entries[] = {
        {"help", &Menu::tapAboutPlayButton, std::string(kSite) + "/page/help", true},
        {"contact", &Menu::tapContactButton, std::string(kPf) + "contact/showTopContact?app_id=17", false},
        {"user information", &Menu::tapUserInfoInputButton, std::string(kSite) + "/user_info/input", true},
        {"data transfer", &Menu::tapTransferButton, std::string(kPf) + "ios_app/transferTop?app_id=17", true},
        {"supported devices", &Menu::tapDeviceAvailableButton,
         std::string(kPf) + "agreement/listDeviceAvailable?app_id=17", false},
        {"terms", &Menu::tapRulesButton, std::string(kPf) + "agreement/showRules?app_id=17", false},
        {"commercial transactions", &Menu::tapCommercialTransactionButton,
         std::string(kPf) + "agreement/showCommercialTransaction?app_id=17", false},
        {"privacy policy", &Menu::tapPrivacyPolicyButton,
         std::string(kPf) + "agreement/showPrivacyPolicy?app_id=17", false},
        {"purchase history", &Menu::tapPurchaseDataButton,
         std::string(kSite) + "/history/buy?date=20150101090000", true},
        {"close", &Menu::tapCloseButton, "CLOSE", false},
    };
    open();
    for (const bool transfer : {false, true}) {
        menu->setTransfer(transfer);
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(entry.name) + (transfer ? " in transfer mode" : ""));
            menu->setMenuSelectURL("");
            const int before = posted;
            const std::size_t alertsBefore = alerts().alerts().size();
            (menu.get()->*entry.tap)();
            const bool refused = transfer && entry.refusedInTransfer;
            EXPECT_EQ(menu->menuSelectURL(), refused ? "" : entry.selection);
            EXPECT_EQ(posted, before + (refused ? 0 : 1));
            ASSERT_EQ(alerts().alerts().size(), alertsBefore + (refused ? 1 : 0));
            if (refused) {
                EXPECT_EQ(alerts().alerts().back().message, "現在このボタンはご利用できません。");
            }
        }
    }
    EXPECT_TRUE(menu->menuOpen());
}

// The phone's frames follow the application frame's height; the lines show only on the taller screens.
TEST_F(MenuController, ThePhoneLayoutFollowsTheScreensHeight) {
    const struct {
        double height;
        Rect rest, in, out;
        double iconTop, listTop, lineY;
    } cases[] = {
        {548, {320, 0, 320, 470}, {0, 0, 320, 473}, {320, 0, 320, 473}, 108, 198, 89},
        {528, {320, 0, 320, 450}, {0, 0, 320, 453}, {320, 0, 320, 453}, 106, 190, 87},
        {460, {320, 0, 320, 382}, {0, 0, 320, 385}, {320, 0, 320, 385}, 78, 137, -1},
        {440, {320, 0, 320, 362}, {0, 0, 320, 365}, {320, 0, 320, 365}, 66, 117, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const auto frames = Menu::slideFrames(false, c.height, true);
        EXPECT_EQ(frames.rest, c.rest);
        EXPECT_EQ(frames.menuIn, c.in);
        EXPECT_EQ(frames.menuOut, c.out);
        EXPECT_EQ(frames.blankIn, (Rect{0, 20, 320, c.height}));
        EXPECT_EQ(frames.blankOut, (Rect{320, 20, 320, c.height}));
    }
    EXPECT_EQ(Menu::slideFrames(true, 1004, true).menuOut, (Rect{768, 0, 768, 914}));
    EXPECT_EQ(Menu::slideFrames(true, 1024, false).rest, (Rect{768, 0, 768, 854}));
    EXPECT_EQ(Menu::slideFrames(true, 1004, false).blankIn, (Rect{95, 0, 577, 1004}));

    open();  // the 4-inch phone with the status bar: H = 548
    const auto& o = menu->outlets();
    EXPECT_EQ(menu->view().frame(), (Rect{320, 0, 320, 470}));
    EXPECT_EQ(o.cacheClearButton->frame(), (Rect{236, 108, 65, 65}));
    EXPECT_EQ(o.supportList->frame(), (Rect{0, 198, 320, 273}));
    EXPECT_EQ(o.purchaseDataButton->frame(), (Rect{0, 429, 320, 30}));
    EXPECT_EQ(o.topLine->frame(), (Rect{0, 89, 320, 16}));
    EXPECT_EQ(o.settingBackImage->frame(), (Rect{0, 20, 320, 466}));
    // The coming change of the status bar lays the menu out with the frame it still sees; the next
    // layout sees the new height (568: the smallest rows, without lines).
    window->setStatusBarHidden(true);
    EXPECT_EQ(o.cacheClearButton->frame(), (Rect{236, 108, 65, 65}));
    menu->LayoutSetting();
    EXPECT_TRUE(o.topLine->isHidden());
    EXPECT_EQ(o.cacheClearButton->frame(), (Rect{236, 66, 65, 65}));
    EXPECT_EQ(o.contactButton->frame(), (Rect{0, 126, 320, 32}));
}

// Sound off stops and lets go of the three tracks; sound on makes three new players, silences the old
// ones, and starts the current page's track from its beginning at full volume. Both switches are stored
// when the menu goes.
TEST_F(MenuController, TheSoundSwitchReplacesThePlayers) {
    menu->setBgmVolume(0);
    menu->setPlayBgmName(AudioPlayer::kBattleBgm);
    delegate.apBaseBgm()->audioStartCurrentTimeVolume(false, 0, 1.0f);  // the title screen's music
    const auto oldBase = delegate.apBaseBgm();
    open();
    EXPECT_EQ(menu->outlets().soundOnOffButton->backgroundImage(platform::ui::ControlState::Normal),
              "soundOffIcon.png");
    menu->tapSoundOnOffButton();
    EXPECT_NE(delegate.apBaseBgm(), oldBase);
    EXPECT_EQ(oldBase->audio(), nullptr) << "the old base track stopped and let go";
    EXPECT_EQ(playingTracks(), std::vector<std::string>{AudioPlayer::kBattleBgm});
    EXPECT_EQ(menu->bgmVolume(), 1);
    EXPECT_EQ(menu->outlets().soundOnOffButton->backgroundImage(platform::ui::ControlState::Normal),
              "soundOnIcon.png");

    menu->tapSoundOnOffButton();
    EXPECT_TRUE(playingTracks().empty());
    EXPECT_EQ(delegate.apBattleBgm()->audio(), nullptr);
    EXPECT_EQ(menu->bgmVolume(), 0);
    EXPECT_FALSE(defaults().stringForKey(UserDefaultsKeys::kBgmVolume));
    close();
    EXPECT_EQ(defaults().stringForKey(UserDefaultsKeys::kBgmVolume), "0.000000");
    EXPECT_EQ(Menu::volumeText(1), "1.000000");

    // Stopped music ("" as track) stays stopped when the sound comes back.
    menu->setPlayBgmName("");
    menu->tapSoundOnOffButton();
    EXPECT_TRUE(playingTracks().empty());
}

// The reminder switch changes at once on screen and is stored when the menu goes; off stops every kind.
TEST_F(MenuController, TheReminderSwitchIsStoredWhenTheMenuGoes) {
    TavrineCommon::localNotificationStart(std::string("体力"), 60, "1");
    TavrineCommon::localNotificationStart(std::string("誕生日"), 60, "3");
    open();
    menu->tapLocalNotificationOnOff();
    EXPECT_EQ(menu->localNotificationOnOff(), "0");
    EXPECT_EQ(
        menu->outlets().localNotificationOnOffButton->backgroundImage(platform::ui::ControlState::Normal),
        "localNoticeOff.png");
    EXPECT_EQ(fakes.app().localNotificationCenter().scheduledLocalNotifications().size(), 2u);
    close();
    EXPECT_EQ(defaults().stringForKey("udLocalNotificationOnOff"), "0");
    EXPECT_TRUE(fakes.app().localNotificationCenter().scheduledLocalNotifications().empty());
    EXPECT_EQ(defaults().stringForKey("udBirthdayMessage"), "");
    open();
    menu->tapLocalNotificationOnOff();
    close();
    EXPECT_EQ(defaults().stringForKey("udLocalNotificationOnOff"), "1");
    EXPECT_TRUE(fakes.app().localNotificationCenter().scheduledLocalNotifications().empty());
}

// Only a tap of "削除" clears the cache: "キャンセル" and an alert dismissed from code clear nothing.
TEST_F(MenuController, TheCacheIsClearedOnlyByItsButton) {
    open();
    const auto cleared = [&] { return defaults().stringForKey("udDeviceCacheClearDate").has_value(); };
    menu->tapCacheClearButton();
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts().back().buttons, (std::vector<std::string>{"削除", "キャンセル"}));
    ASSERT_TRUE(alerts().tapFrontButton(1));
    EXPECT_FALSE(cleared());
    menu->tapCacheClearButton();
    CustomAlert::closeAlert();
    EXPECT_TRUE(alerts().alerts().empty());
    EXPECT_FALSE(cleared());
    menu->tapCacheClearButton();
    ASSERT_TRUE(alerts().tapFrontButton(0));
    EXPECT_TRUE(cleared());
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts().back().title, "削除完了");
    EXPECT_TRUE(menu->isViewLoaded() && menu->view().superview());
}

// The menu's own page stands at the platform server with the app id in its links; a tapped link becomes
// the selection and takes the menu's view away, posting nothing. Other navigations go on.
TEST_F(MenuController, LinksOfTheMenusPageAreCaptured) {
    open();
    ASSERT_NE(menu->outlets().supportWebView, nullptr);
    EXPECT_EQ(page().committedUrl(), kPf);
    EXPECT_NE(page().pageBody().find("contact/showTopContact?app_id=17"), std::string::npos);
    page().simulateNavigation(std::string(kPf) + "agreement/../agreement/showRules?app_id=17",
                              platform::NavigationType::LinkClicked);
    EXPECT_FALSE(page().decisions().back().answer);
    EXPECT_EQ(menu->menuSelectURL(), std::string(kPf) + "agreement/showRules?app_id=17");
    EXPECT_FALSE(menu->view().superview());
    EXPECT_EQ(posted, 0);
    page().simulateNavigation(std::string(kPf) + "x", platform::NavigationType::Other);
    EXPECT_TRUE(page().decisions().back().answer);
}

}  // namespace
}  // namespace game_test
