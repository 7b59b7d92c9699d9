#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"
#include "unit/game/CommandsFixture.h"

using platform::NavigationType;

namespace game_test {
namespace {

// ---------------------------------------------------------------------------------------------------
// The answer of the page-load decision.

struct AnswerCase {
    const char* name;
    const char* url;
    // Given to the screen before it is shown, since the answer for the transfer start page depends
    // on it.
    bool transfer;
    // What the decision returned: true lets the load go on, false stops it.
    bool answer;
};

// A link command with a key such as url answers false, yet those asking for a new web view, or
// without a known key, answer true. The transfer start page is matched after dot segments are
// resolved, so /ios_app/./x/../transferStartRequest counts as /ios_app/transferStartRequest; only
// transfer mode lets it load.
const AnswerCase kAnswerCases[] = {
    {"game site page", "http://site.example/mypage/top?date=1", false, true},
    {"other site page", "http://other.example/", false, true},
    {"link url", "link:app_control@url=http://a.example/", false, false},
    {"link app_start", "link:app_control@app_start=other&1", false, false},
    {"link app_start without ampersand", "link:app_control@app_start=other", false, false},
    {"link regist_device_time", "link:app_control@regist_device_time=1", false, false},
    {"link regist_device_time in transfer mode", "link:app_control@regist_device_time=1", true, false},
    {"link play_movie", "link:app_control@play_movie=1", false, false},
    {"link save_image", "link:app_control@save_image=http://img.example/a.png", false, false},
    {"link new_webview_url", "link:app_control@new_webview_url=http://a.example/", false, true},
    {"link new_fullscreen_webview_url", "link:app_control@new_fullscreen_webview_url=http://a.example/",
     false, true},
    {"link without a key", "link:app_control@nothing=1", false, true},
    {"link without a key in transfer mode", "link:app_control", true, true},
    {"transfer start page outside transfer mode", kTransferStartPage, false, false},
    {"transfer start page with more query", "http://pf.example/ios_app/transferStartRequest?app_id=17&x=1",
     false, false},
    {"transfer start page reached through dot segments",
     "http://pf.example/ios_app/./x/../transferStartRequest?app_id=17", false, false},
    {"transfer start page in transfer mode", kTransferStartPage, true, true},
    {"purchase command", "http://tavrine/chargeRequest?send_data=abc", false, true},
    {"transfer answer", "http://tavrine/transferStartResponse?status=1&sns_id=9", false, true},
    {"platform top page", "http://pf.example/mypage/showTop", false, true},
};

class CommandsAnswerTest : public CommandsFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CommandsAnswerTest, AnswersAsTheTableSays) {
    const AnswerCase& c = GetParam();
    // Settling inside showStartPage commits a page of the platform server, which then stands as
    // the sender. Without it the commands would be refused, and the rows that expect true for them
    // would fail.
    showStartPage(c.transfer);
    EXPECT_EQ(navigate(c.url), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandsAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return testName(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Only pages of the game site and the platform server may give in-page commands.

struct SenderCase {
    const char* page;
    bool trusted;
};

class CommandsSenderTest : public CommandsFixture {};

TEST_F(CommandsSenderTest, CommandsActOnlyForPagesOfTheGameServers) {
    // Scheme, host and port must all match. Port 80 is the default of http and the case of the
    // host does not count, while https, port 8080 or a longer host name make another origin. An
    // accepted address inside the query does not help.
    const SenderCase cases[] = {
        {"http://site.example/mypage/top", true},
        {"http://pf.example/ios_app/showApp?app_id=17", true},
        {"http://site.example:80/story", true},
        {"http://SITE.example/story", true},
        {"https://site.example/story", false},
        {"http://site.example:8080/story", false},
        {"http://site.example.evil.example/", false},
        {"http://evil.example/?from=http://site.example", false},
        {"http://evil.example/", false},
    };
    showStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        commitPage(c.page);
        defaults().setString("udSnsId", "before");
        // Opened addresses and alerts pile up over the rows, so they are counted after the new
        // page is committed and before the commands go out.
        const std::size_t openedBefore = openedUrls().size();
        const std::size_t alertsBefore = alerts().alerts().size();

        const bool link = navigate("link:app_control@url=http://a.example/");
        const bool transfer = navigate("http://tavrine/transferStartResponse?status=1&sns_id=after");
        const bool charge = navigate("http://tavrine/chargeRequest?send_data=abc");

        // The answer is false for a refused link and for one carried out alike, so only the count
        // of opened addresses shows whether it acted.
        EXPECT_FALSE(link);
        EXPECT_EQ(transfer, c.trusted);
        EXPECT_EQ(charge, c.trusted);
        EXPECT_EQ(openedUrls().size(), openedBefore + (c.trusted ? 1 : 0));
        // The transfer's error alert, and the purchase's, whose payload gives nothing to buy.
        EXPECT_EQ(alerts().alerts().size(), alertsBefore + (c.trusted ? 2 : 0));
        EXPECT_EQ(defaults().stringForKey("udSnsId"), c.trusted ? "after" : "before");
    }
}

// The sender is the document of the frame that navigates, not the page shown: a frame of another site,
// or one whose document is not known, sends no command even inside a page of the game.
TEST_F(CommandsSenderTest, CommandsOfAFrameActOnlyForADocumentOfTheGameServers) {
    using platform::NavigationFrame;
    using Kind = NavigationFrame::Kind;
    struct FrameCase {
        Kind kind;
        const char* document;  // "" for none
        bool trusted;
    };
    const FrameCase cases[] = {
        {Kind::Sub, "http://evil.example/ad", false},
        {Kind::Sub, "", false},
        {Kind::Unknown, "", false},
        {Kind::Sub, "http://site.example/frame", true},
        {Kind::Unknown, "http://pf.example/", true},
    };
    showStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + (c.kind == Kind::Sub ? " subframe" : " unknown frame"));
        // The frame's own document gives the sender's origin; an empty document gives one that is
        // not accepted, even though the page shown is the game's.
        const NavigationFrame frame{c.kind, platform::WebOrigin::of(c.document)};
        const std::size_t openedBefore = openedUrls().size();
        defaults().setString("udSnsId", "before");
        // A value the purchase command does not write, so a refused command can be told from one
        // that recorded its first step.
        defaults().setString("udActionType", "none");
        navigate("link:app_control@url=http://a.example/", platform::NavigationType::LinkClicked, frame);
        EXPECT_EQ(navigate("http://tavrine/transferStartResponse?status=1&sns_id=after",
                           platform::NavigationType::LinkClicked, frame),
                  c.trusted);
        // The purchase command records its first step at once; a refused one records nothing.
        EXPECT_EQ(navigate("http://tavrine/chargeRequest?send_data=e30=",
                           platform::NavigationType::LinkClicked, frame),
                  c.trusted);
        EXPECT_EQ(openedUrls().size(), openedBefore + (c.trusted ? 1 : 0));
        EXPECT_EQ(defaults().stringForKey("udSnsId"), c.trusted ? "after" : "before");
        EXPECT_EQ(defaults().stringForKey("udActionType"), c.trusted ? "1" : "none");
        // The page shown stays the platform server's in every row, so the frame alone decides the
        // outcome.
        EXPECT_EQ(web().committedUrl(), kStartPage);
        // Dismissed from the newest back until none is left, so no alert of this row stands in the
        // next.
        while (!alerts().alerts().empty())
            alerts().dismiss(alerts().alerts().back().id);
    }
}

// A command asked for before any page has been committed has no page that could have sent it.
TEST_F(CommandsSenderTest, CommandWithoutACommittedPageIsRefused) {
    auto screen = makeScreen(99);
    show(std::move(screen));
    // Guards the premise: show is not followed by settle here, so no page has been committed.
    ASSERT_EQ(web().committedUrl(), "");
    // From a page of the game the same command is answered true, so the false comes from the
    // missing sender and not from the text.
    EXPECT_FALSE(navigate("link:app_control@nothing=1"));
}

// ---------------------------------------------------------------------------------------------------
// Restoring the "vsid" cookie before a load.

struct VsidRestoreCase {
    const char* name;
    std::optional<std::string> liveCookie;  // in the storage before the load
    bool row;
    std::optional<std::string> storedVsid;  // with a row
    std::vector<std::string> cookiesAfter;  // values of the "vsid" cookies afterwards
};

// A missing row and a row without a value differ: the first gives a vsid cookie with an empty
// text, the second gives no cookie.
const VsidRestoreCase kVsidRestoreCases[] = {
    {"no cookie and no row gives an empty cookie", std::nullopt, false, std::nullopt, {""}},
    {"no cookie and a row without a value gives none", std::nullopt, true, std::nullopt, {}},
    {"no cookie and a stored value restores it", std::nullopt, true, "v-stored", {"v-stored"}},
    {"a live cookie is left alone", "v-live", true, "v-stored", {"v-live"}},
};

class CommandsVsidRestoreTest : public CommandsFixture,
                                public ::testing::WithParamInterface<VsidRestoreCase> {};

TEST_P(CommandsVsidRestoreTest, RestoresOnlyAMissingCookie) {
    const VsidRestoreCase& c = GetParam();
    // Puts in the UserInfo record that front() below relies on, so a case with storedVsid must set
    // row as well.
    if (c.row)
        TavrineCookieManager::sharedManager().parseCookieData("http://site.example/top");
    if (c.storedVsid) {
        CoreDataManager& store = CoreDataManager::getInstance("UserInfoModel");
        store.selectWhere("UserInfo", std::nullopt)->front()->setValueForKey(*c.storedVsid, "e_vsid");
        store.save();
    }
    if (c.liveCookie) {
        platform::Cookie cookie;
        cookie.name = "vsid";
        cookie.value = *c.liveCookie;
        cookie.domain = "pf.example";
        cookies().setCookie(cookie);
    }
    // Starting from Never makes the switch to Always visible, which is expected exactly when there
    // was no live cookie.
    cookies().setAcceptPolicy(platform::CookieStorage::AcceptPolicy::Never);

    showStartPage();

    std::vector<std::string> values;
    for (const auto& cookie : cookies().cookies()) {
        if (cookie.name != "vsid")
            continue;
        values.push_back(cookie.value);
        EXPECT_EQ(cookie.domain, "pf.example");
    }
    // Comparing the whole list also catches a second vsid cookie beside a live one.
    EXPECT_EQ(values, c.cookiesAfter);
    EXPECT_EQ(cookies().acceptPolicy() == platform::CookieStorage::AcceptPolicy::Always, !c.liveCookie);
    // The restored or live cookie goes with the platform server's requests.
    if (!c.cookiesAfter.empty()) {
        EXPECT_EQ(cookies().cookiesForUrl(kStartPage).size(), 1u);
    }
    // The record follows the live cookie on the same decision.
    if (c.liveCookie) {
        EXPECT_EQ(TavrineCookieManager::sharedManager().getVsid(), *c.liveCookie);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandsVsidRestoreTest, ::testing::ValuesIn(kVsidRestoreCases),
                         [](const auto& info) { return testName(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Steps of the decision that change the load.

class CommandsStepsTest : public CommandsFixture {};

TEST_F(CommandsStepsTest, PlatformTopPagesLoadTheStartPageInstead) {
    // Dot segments are resolved before the comparison, but case and query count:
    // /x/../member/showTop is replaced, while /Mypage/showTop and /mypage/showTop?x=1 load as
    // asked.
    const struct {
        const char* url;
        bool replaced;
    } cases[] = {
        {"http://pf.example/mypage/showTop", true},      {"http://pf.example/member/showTop", true},
        {"http://pf.example/x/../member/showTop", true}, {"http://pf.example/mypage/showTop?x=1", false},
        {"http://pf.example/Mypage/showTop", false},
    };
    showStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Decisions made for earlier loads, the first start page among them, lie before this index
        // and stay out of the count.
        const std::size_t before = web().decisions().size();
        navigate(c.url);
        settle();
        EXPECT_EQ(web().committedUrl(), c.replaced ? kStartPage : c.url);
        const auto urls = decidedUrls();
        // A count of exactly one shows that the start page is loaded once and does not set off
        // another replacement.
        EXPECT_EQ(std::count(urls.begin() + static_cast<long>(before), urls.end(), kStartPage),
                  c.replaced ? 1 : 0);
    }
}

// A command keeps exactly what the page wrote, escapes and dot segments included.
TEST_F(CommandsStepsTest, CommandTextIsNotStandardized) {
    showStartPage();
    // Standardizing would turn /x/../y%2Fz into /y%2Fz, and the address opened would no longer be
    // the one the page wrote.
    navigate("link:app_control@url=http://a.example/x/../y%2Fz");
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"http://a.example/x/../y%2Fz"});
}

}  // namespace
}  // namespace game_test
