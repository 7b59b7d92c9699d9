#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/TavrineViewFooter.h"
#include "unit/game/GameScreenParts.h"

namespace game_test {
namespace {

using platform::ui::Rect;

class GameMenu : public GameScreenParts {
  protected:
    GameMenu() {
        showStartPage();
        // Out of review mode, with the fourth slot of the bar gray.
        answerUserStatus(flagsExcept({"shop"}));
        commitPage(std::string(kSite) + "/quest/top");
        game->footerButtonEnableWithButton(false, TavrineViewFooter::kFourthSlot);
    }
    void openMenu() {
        game->tapSupportButton();
        loop().advance(TavrineMenuViewController::kSlideDuration);
        settle();
    }
    bool menuShown() { return menu().isViewLoaded() && menu().view().superview(); }
    bool fourthEnabled() { return enabledSlots()[3]; }
};

// The menu button slides the menu in over a gray back view, with the recommend button in the fourth slot;
// a second tap slides it out and the footer gets the icons of its bar back, the fourth slot gray again.
TEST_F(GameMenu, TheMenuButtonOpensAndClosesTheMenu) {
    game->setPlayBgmName(AudioPlayer::kBattleBgm);
    openMenu();
    EXPECT_TRUE(menu().menuOpen());
    EXPECT_EQ(menu().playBgmName(), AudioPlayer::kBattleBgm);
    EXPECT_EQ(menu().view().frame(), (Rect{0, 0, 320, 473}));
    EXPECT_EQ(game->outlets().supportBlankView->frame(), (Rect{0, 20, 320, 548}));
    EXPECT_EQ(game->outlets().supportBlankView->alpha(), 1);
    EXPECT_EQ(game->outlets().menuBackView->frame(), game->webView()->frame());
    EXPECT_EQ(game->outlets().menuBackView->alpha(), 0.5);
    EXPECT_EQ(game->footer().fourthButtonImage, "recommend");
    EXPECT_TRUE(fourthEnabled());
    EXPECT_TRUE(game->isShowingRecommendButton());

    game->tapSupportButton();
    EXPECT_TRUE(menuShown()) << "the menu slides out first";
    loop().advance(TavrineMenuViewController::kSlideDuration);
    EXPECT_FALSE(menuShown());
    EXPECT_FALSE(menu().menuOpen());
    EXPECT_EQ(game->outlets().supportBlankView->frame(), (Rect{320, 20, 320, 548}));
    EXPECT_EQ(game->outlets().menuBackView->alpha(), 0);
    EXPECT_EQ(game->footer().fourthButtonImage, "shop");
    EXPECT_FALSE(fourthEnabled());

    popup().setPopupOpen(true);
    game->tapSupportButton();
    EXPECT_FALSE(menuShown()) << "nothing opens while a popup's close is pending";
}

// An entry's page loads in the game web view as the menu slides out; "CLOSE" loads nothing; a footer
// button, back and reload close the menu too.
TEST_F(GameMenu, EntriesLoadTheirPagesAsTheMenuSlidesOut) {
    openMenu();
    menu().tapRulesButton();
    EXPECT_EQ(lastDecided(), std::string(kPf) + "agreement/showRules?app_id=17");
    EXPECT_EQ(menu().menuSelectURL(), "");
    loop().advance(TavrineMenuViewController::kSlideDuration);
    EXPECT_FALSE(menuShown());

    const struct {
        const char* what;
        std::function<void()> close;
        std::size_t loads;
    } closes[] = {
        {"close entry", [&] { menu().tapCloseButton(); }, 0},
        {"footer button", [&] { game->tapSecondButton(); }, 1},
        {"reload", [&] { game->tapReloadButton(); }, 1},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(c.what);
        openMenu();
        const std::size_t decisions = web().decisions().size();
        c.close();
        loop().advance(TavrineMenuViewController::kSlideDuration);
        EXPECT_FALSE(menuShown());
        EXPECT_EQ(web().decisions().size(), decisions + c.loads);
    }
}

// A link of the menu's own page is taken up by the game screen's next layout pass.
TEST_F(GameMenu, LinksOfTheMenusOwnPageAreFollowedInTheGameWebView) {
    openMenu();
    auto& page = backendOf(menu().outlets().supportWebView);
    page.simulateLinkClick(std::string(kPf) + "contact/showTopContact?app_id=17");
    EXPECT_FALSE(menuShown());
    settle();
    EXPECT_EQ(lastDecided(), std::string(kPf) + "contact/showTopContact?app_id=17");
    EXPECT_EQ(menu().menuSelectURL(), "");
    loop().advance(TavrineMenuViewController::kSlideDuration);
    EXPECT_FALSE(menu().menuOpen());
}

// The menu follows the transfer: it refuses its four entries until a transfer succeeds.
TEST_F(GameMenu, ASuccessfulTransferEndsTheMenusTransferMode) {
    window.reset();
    showStartPage(true);
    EXPECT_TRUE(menu().transfer());
    web().simulateLinkClick("http://tavrine/transferStartResponse?status=0&call_back=&sns_id=42");
    settle();
    EXPECT_FALSE(menu().transfer());
}

// Tracks start at the menu's volume: with the sound off a page's track change is silent, and turning it on
// starts the current page's track.
TEST_F(GameMenu, TracksFollowTheMenusSoundSwitch) {
    openMenu();
    menu().tapSoundOnOffButton();
    EXPECT_TRUE(playingTracks().empty());
    game->changeBGM(AudioPlayer::kAlbumBgm, false);
    EXPECT_TRUE(playingTracks().empty());
    menu().setPlayBgmName(game->playBgmName());
    menu().tapSoundOnOffButton();
    EXPECT_EQ(playingTracks(), std::vector<std::string>{AudioPlayer::kAlbumBgm});
}

}  // namespace
}  // namespace game_test
