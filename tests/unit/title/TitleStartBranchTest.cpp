/*
 * Checks where the title screen leads once the notes are touched, depending on a guest cookie and
 * a stored user record. Each table row sets up that state, and the test then looks either at the
 * movie player's records or at the values handed to the game screen. Two further tests cover the
 * Cookie text built from session values and a repeated touch. The state is stored before the notes
 * are shown.
 */
#include <gtest/gtest.h>

#include "unit/title/TitleScreenFixture.h"

namespace title_test {
namespace {

// GuestIdNeverSet reaches storeUserRecord() as false; the expected Cookie text then has no
// CakeCookie[guest_uid] pair.
enum class Record { None, WithGuestId, GuestIdNeverSet };

struct BranchCase {
    const char* name;
    bool guestCookie;
    Record record;
    // None: the opening movie plays instead of a hand-over.
    std::optional<std::int32_t> loadOption;
    // With std::nullopt the game screen must have no dictionary at all, which is not the same as
    // an empty one.
    std::optional<StringDictionary> cookieDict;
};

const BranchCase kBranches[] = {
    {"CookieWithoutRecordStartsThePlatformPage", true, Record::None, 1, std::nullopt},
    {"CookieWinsOverARecord", true, Record::WithGuestId, 1, std::nullopt},
    {"NoCookieNoRecordPlaysTheMovie", false, Record::None, std::nullopt, std::nullopt},
    {"RecordSendsItsSessionAsCookies", false, Record::WithGuestId, 2,
     StringDictionary{{"Cookie",
                       "TVX_LOGIN_SESSION=tvx-9; CakeCookie[guest_uid]=guest-1; "
                       "e_callback_url=http://site.example/top"}}},
    {"RecordWithAGuestIdNeverSetIsStillAKnownPlayer", false, Record::GuestIdNeverSet, 2,
     StringDictionary{{"Cookie", "TVX_LOGIN_SESSION=tvx-9; e_callback_url=http://site.example/top"}}},
};

class TitleStartBranchTest : public TitleScreenFixture, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(TitleStartBranchTest, LeadsWhereTheStoredSessionSays) {
    const BranchCase& branch = GetParam();
    if (branch.record != Record::None)
        storeUserRecord(branch.record == Record::WithGuestId);
    if (branch.guestCookie)
        setGuestCookie();
    showNotes();
    touchNotes();

    // Either request counts as the popup send, so the two counts are summed and the test leaves
    // open which one goes out.
    const std::size_t popupSends =
        sentCount("ios_app/pop_up_request") + sentCount("ios_app/appStartingNotify");
    if (!branch.loadOption) {
        EXPECT_EQ(gameScreen(), nullptr);
        EXPECT_EQ(app.moviePlayerFactory().records().size(), 1u);
        EXPECT_EQ(popupSends, 0u);
        return;
    }
    TavrineViewController* game = gameScreen();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->loadOption(), *branch.loadOption);
    EXPECT_EQ(game->cookieDict(), branch.cookieDict);
    EXPECT_EQ(game->appId(), "17");
    EXPECT_EQ(game->tvxPfUrl(), kPf);
    EXPECT_EQ(game->siteUrl(), kSite);
    EXPECT_FALSE(game->transfer());
    EXPECT_FALSE(game->bgmPlaying());
    EXPECT_EQ(popupSends, 1u);
    EXPECT_TRUE(app.moviePlayerFactory().records().empty());
}

INSTANTIATE_TEST_SUITE_P(Branches, TitleStartBranchTest, ::testing::ValuesIn(kBranches),
                         [](const auto& info) { return std::string(info.param.name); });

class TitleCookieDictTest : public TitleScreenFixture {};

TEST_F(TitleCookieDictTest, ValuesThatWouldBreakTheHeaderStayOut) {
    AppTopViewController::StoredSessionValues values;
    values.sessionId = "s1";
    values.guestUid = "g;PHPSESSID=forged";
    values.authKey = "a\r\nX-Injected: 1";
    values.vsid = "";
    // The semicolon in the guest uid and the line break in the auth key each drop their whole
    // pair, while a value that is set but empty stays, as "e_vsid=".
    EXPECT_EQ(AppTopViewController::prepareCookieDict(values),
              (StringDictionary{{"Cookie", "TVX_LOGIN_SESSION=s1; e_vsid="}}));
    EXPECT_EQ(AppTopViewController::prepareCookieDict({}), StringDictionary{});
}

TEST_F(TitleCookieDictTest, ASecondTouchDuringTheFadeRunsTheBranchOnce) {
    setGuestCookie();
    showNotes();
    screen->touchesBeganWithEvent({screen->notesImageView(), {}});
    screen->touchesBeganWithEvent({screen->notesImageView(), {}});
    // Both touches come before the clock moves, so the second one meets a fade that is still
    // running.
    fakes.advance(1.0);
    ASSERT_NE(gameScreen(), nullptr);
    EXPECT_EQ(sentCount("ios_app/pop_up_request") + sentCount("ios_app/appStartingNotify"), 1u);
}

}  // namespace
}  // namespace title_test
