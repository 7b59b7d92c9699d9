#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/TavrineViewFooter.h"
#include "unit/game/GameScreenParts.h"

namespace game_test {
namespace {

using Names = std::vector<std::string>;
using Slots = std::vector<bool>;

class GameFooter : public GameScreenParts {
  protected:
    // The start page is up and its user status answered, outside review mode unless asked.
    void start(const nlohmann::json& answer = flagsExcept({"collection", "avatarGacha"})) {
        showStartPage();
        answerUserStatus(answer);
    }
    // A page of the game site finishes loading.
    void reach(const std::string& path) { commitPage(std::string(kSite) + path); }
};

// The bar type comes from the page's address, the review bars take its place in review mode, and a page
// outside the game site shows the recommend button.
TEST_F(GameFooter, PagesSetTheBarTypeAndItsButtons) {
    const struct {
        const char* page;
        bool review;
        std::int32_t type;
        Names names;
    } cases[] = {
        {"/mypage/top?date=1", false, 1, {"closet", "room", "shop", "album"}},
        {"/avatar_closet/lists", false, 2, {"mypage", "salon", "avatarGacha", "collection"}},
        {"/communication/lists/5", false, 7, {"mypage", "room", "mate", "rank"}},
        {"/quest/top", false, 0, {"mypage", "closet", "room", "shop"}},
        {"", false, 11, {"mypage", "closet", "room", "recommend"}},
        {"/mypage/top", true, 12, {"mypage", "closet", "room", "shop"}},
        {"/avatar_closet/lists", true, 13, {"mypage", "salon", "shop", "collection"}},
        {"/collection_sheet/avatar_lists", true, 14, {"mypage", "closet", "room", "shop"}},
        {"", true, 12, {"mypage", "closet", "room", "shop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.review ? " in review" : ""));
        start(flagsExcept({"collection"}, c.review));
        if (*c.page)
            reach(c.page);
        else
            commitPage(std::string(kPf) + "agreement/showRules?app_id=17");
        EXPECT_EQ(game->footerBarType(), c.type);
        EXPECT_EQ(slotNames(), c.names);
        EXPECT_EQ(game->outlets().secondButton->backgroundImage(platform::ui::ControlState::Normal),
                  c.names[1] + "Icon.png");
        window.reset();
    }
}

// A released footer enables every slot at once; with a native request in flight only the first slot is
// enabled (not on the my page); otherwise the user status is asked for and the lock stays until it comes.
TEST_F(GameFooter, EachFinishedLoadTakesOneOfThreeBranches) {
    // The start page lies outside the game site, but review mode was still on when it loaded: type 12.
    start(flagsExcept({"room", "shop"}));
    EXPECT_EQ(game->footerBarType(), 12);
    EXPECT_EQ(enabledSlots(), (Slots{true, true, false, false}));
    const std::size_t statusRequests = requestsTo("get_user_status").size();

    game->setConnected(true);
    reach("/mypage/top");
    EXPECT_EQ(requestsTo("get_user_status").size(), statusRequests);
    EXPECT_EQ(lockAlpha(), 0);
    EXPECT_EQ(enabledSlots(), (Slots{true, true, false, false})) << "the my page leaves the first slot";
    game->footerButtonEnable(false);
    reach("/quest/top");
    EXPECT_EQ(enabledSlots()[0], true);

    game->setConnected(false);
    reach("/salon/top");
    EXPECT_EQ(requestsTo("get_user_status").size(), statusRequests + 1);
    EXPECT_TRUE(game->connected());
    EXPECT_EQ(lockAlpha(), 0.5);
    EXPECT_TRUE(game->outlets().indicatorView->isAnimating());

    defaults().setBool("udFutterButtonStatus", true);
    game->setConnected(false);
    reach("/shop/top");
    EXPECT_EQ(requestsTo("get_user_status").size(), statusRequests + 1);
    EXPECT_EQ(enabledSlots(), (Slots{true, true, true, true}));
    EXPECT_EQ(lockAlpha(), 0);
}

// "1" enables the slots of the released features; any other status enables the first slot (not on the my
// page) and the recommend slot outside the game site, and leaves the middle slots as they were.
TEST_F(GameFooter, UserStatusAnswersReleaseTheSlots) {
    const struct {
        const char* what;
        const char* page;
        nlohmann::json answer;
        Slots enabled;
    } cases[] = {
        {"gray collection and gacha",
         "/avatar_closet/lists",
         flagsExcept({"collection", "avatarGacha"}),
         {true, true, false, false}},
        {"a locked name no slot holds", "/mate/lists", flagsExcept({"mate"}), {true, true, true, true}},
        {"a locked board", "/communication/lists/5", flagsExcept({"mate"}), {true, true, false, true}},
        {"no answer status on the my page", "/mypage/top", {{"status", "0"}}, {false, false, false, false}},
        {"no status outside the site", "", {{"status", "2"}}, {true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        if (*c.page)
            reach(c.page);
        else
            commitPage(std::string(kPf) + "agreement/showRules?app_id=17");
        game->footerButtonEnable(false);
        answerUserStatus(c.answer);
        EXPECT_EQ(enabledSlots(), c.enabled);
        EXPECT_EQ(lockAlpha(), 0);
        EXPECT_FALSE(game->outlets().indicatorView->isAnimating());
        window.reset();
    }
}

// All ten features released outside review mode release the footer for good: later loads, also of a later
// run, enable every slot without asking. In review mode nothing is stored and the next load asks again.
TEST_F(GameFooter, AllFeaturesReleaseTheFooterForGoodOutsideReview) {
    start(flagsExcept({}, true));
    EXPECT_EQ(enabledSlots(), (Slots{true, true, true, true}));
    EXPECT_FALSE(defaults().boolForKey("udFutterButtonStatus"));
    reach("/quest/top");
    EXPECT_EQ(requestsTo("get_user_status").size(), 2u);

    answerUserStatus(flagsExcept({}));
    EXPECT_TRUE(defaults().boolForKey("udFutterButtonStatus"));
    reach("/mypage/top");
    EXPECT_EQ(requestsTo("get_user_status").size(), 2u);

    window.reset();
    showStartPage();
    EXPECT_FALSE(game->inReviewMode());
    EXPECT_EQ(enabledSlots(), (Slots{true, true, true, true}));
    EXPECT_EQ(requestsTo("get_user_status").size(), 2u);
}

// Each slot loads the page of the name it holds; slot 4 is the recommend page outside the game site; the
// board carries the stored player id. Nothing loads while a popup's close is pending.
TEST_F(GameFooter, TapsLoadThePagesOfTheirNames) {
    loop().setNow(1420070400);  // 2015-01-01 09:00:00 in Tokyo
    const std::string stamp = "?date=20150101090000";
    defaults().setString("udSnsId", "12345678");
    start();
    reach("/mate/lists");  // mypage, room, bbs, rank
    game->tapThirdButton();
    EXPECT_EQ(lastDecided(), std::string(kSite) + "/communication/lists/12345678" + stamp);
    game->tapFourthButton();
    EXPECT_EQ(lastDecided(), std::string(kSite) + "/ranking/weekly_charm_list" + stamp);
    commitPage(std::string(kPf) + "agreement/showRules?app_id=17");
    game->tapFourthButton();
    EXPECT_EQ(lastDecided(), std::string(kPf) + "pages/leadlink2_ios?app_id=17");
    game->tapFirstButton();
    EXPECT_EQ(lastDecided(), std::string(kSite) + "/mypage/top" + stamp);

    popup().setPopupOpen(true);
    const std::size_t decisions = web().decisions().size();
    game->tapSecondButton();
    EXPECT_EQ(web().decisions().size(), decisions);
}

// In transfer mode the first slot is the back button from the start; the other slots stay gray.
TEST_F(GameFooter, TransferModeStartsWithTheBackButtonAlone) {
    showStartPage(true);
    EXPECT_EQ(game->footerBarType(), 12) << "review mode maps the transfer bar";
    EXPECT_EQ(slotNames(), (Names{"back", "mypage", "room", "shop"}));
    EXPECT_EQ(enabledSlots(), (Slots{true, false, false, false}));
    EXPECT_EQ(game->outlets().firstButton->backgroundImage(platform::ui::ControlState::Normal),
              "backIcon.png");
    EXPECT_TRUE(requestsTo("get_user_status").empty()) << "the footer is not set per page in transfer mode";
}

}  // namespace
}  // namespace game_test
