#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ApplicationHost.h"
#include "unit/game/GameScreenParts.h"

namespace game_test {
namespace {

using Bodies = std::vector<std::string>;

class GamePopups : public GameScreenParts {
  protected:
    GamePopups() { showStartPage(); }

    // Clear views of the game screen laid over its web view: the popups' back views.
    std::size_t backViews() {
        const auto& all = game->view().subviews();
        return std::count_if(all.begin(), all.end(), [&](const auto& subview) {
            return subview->className() == "View" && subview->frame() == game->webView()->frame() &&
                   subview->backgroundColor() == platform::ui::Color::rgba(1, 1, 1, 0);
        });
    }
    void becomeActive() {
        delegate.setAppActive(true);
        fakes.notificationCenter().postNotification(platform::ApplicationHost::kDidBecomeActiveNotification);
        settle();
    }
};

// Three ids show one after another, each asked for after the previous one's close; only the end of the
// sequence records the display and lets popups be asked for again.
TEST_F(GamePopups, ThreeIdsShowInTurnAndTheLastCloseEndsTheSequence) {
    answerPopupRequest({"101", 102, "103"});
    EXPECT_FALSE(delegate.popupRequest());
    EXPECT_TRUE(popup().isShown());
    ASSERT_NE(game->companions().popupBackView.get(), nullptr);
    EXPECT_EQ(game->companions().popupBackView->frame(), game->webView()->frame());
    EXPECT_EQ(popupBodies(), (Bodies{"pop_up_id=101"}));
    closePopup();
    EXPECT_EQ(popupBodies(), (Bodies{"pop_up_id=101", "pop_up_id=102"}));
    EXPECT_FALSE(defaults().stringForKey("udPopupOpenDate"));
    closePopup();
    EXPECT_EQ(popupBodies().back(), "pop_up_id=103");
    EXPECT_FALSE(delegate.popupRequest());
    closePopup();
    EXPECT_EQ(popupBodies().size(), 3u);
    EXPECT_FALSE(popup().isShown());
    EXPECT_EQ(game->companions().popupBackView.get(), nullptr);
    EXPECT_EQ(defaults().stringForKey("udPopupOpenDate"), TavrineCommon::getNowDate("1"));
    EXPECT_TRUE(delegate.popupRequest());
}

// A close while the app is not in front, or while a status-bar change is pending, is carried over to the
// first layout pass after both have cleared; a pass during the close animation moves nothing on, so no
// popup is skipped.
TEST_F(GamePopups, ACloseWaitsForTheAppAndTheStatusBarAndForItsAnimation) {
    answerPopupRequest({"101", "102", "103"});
    delegate.setAppActive(false);
    closePopup();
    EXPECT_EQ(popupBodies().size(), 1u);
    EXPECT_TRUE(popup().popupOpen());
    becomeActive();
    EXPECT_EQ(popupBodies().back(), "pop_up_id=102");

    TavrineViewController::setStatusBarChangePending(true);
    closePopup();
    EXPECT_EQ(popupBodies().size(), 2u);
    EXPECT_FALSE(TavrineViewController::statusBarChangePending());
    becomeActive();
    EXPECT_EQ(popupBodies().back(), "pop_up_id=103");

    popup().tapCloseButton();
    loop().advance(0.25);
    becomeActive();
    popup().tapCloseButton();
    EXPECT_TRUE(popup().isShown());
    loop().advance(0.25);
    settle();
    EXPECT_EQ(popupBodies().size(), 3u);
    EXPECT_TRUE(delegate.popupRequest()) << "the third close ended the sequence once";
}

// In transfer mode the ids are kept but nothing shows; a second "PopupOpen" while popups show starts the
// sequence over with one back view, not two.
TEST_F(GamePopups, TransferModeShowsNothingAndASecondStartLeavesOneBackView) {
    answerPopupRequest({"101", "102"});
    answerPopupRequest({"201"});
    EXPECT_EQ(backViews(), 1u);
    EXPECT_EQ(game->popups().popupIndex, 0u);
    closePopup();
    EXPECT_EQ(backViews(), 0u);
    EXPECT_TRUE(delegate.popupRequest());

    window.reset();
    showStartPage(true);
    answerPopupRequest({"301"});
    EXPECT_EQ(*game->popups().popupIdList, nlohmann::json::array({"301"}));
    EXPECT_FALSE(popup().isShown());
    EXPECT_EQ(backViews(), 0u);
    answerPopupRequest(nlohmann::json::array());
    EXPECT_FALSE(popup().isShown());
}

// While a close is pending the footer, back and reload do nothing, and a failed page load shows no alert.
TEST_F(GamePopups, APendingCloseHoldsTheToolbarAndTheLoadFailureAlert) {
    answerPopupRequest({"101", "102"});
    delegate.setAppActive(false);
    closePopup();
    ASSERT_TRUE(game->companions().popupView->popupOpen());
    const std::size_t decisions = web().decisions().size();
    game->tapFirstButton();
    game->tapReloadButton();
    game->tapBackButton();
    EXPECT_EQ(web().decisions().size(), decisions);
    platform::WebError offline;
    offline.code = platform::UrlError::NotConnectedToInternet;
    game->webViewDidFailLoadWithError(*game->webView(), offline);
    EXPECT_TRUE(alerts().alerts().empty());
}

}  // namespace
}  // namespace game_test
