/*
 * Drives the game screen through its page loads against a fake web view: which page comes first,
 * what load start, finish and failure do to footer, music and alerts, and how the back button
 * behaves. Showing the screen queues the first load; the tests then deliver its events one at a
 * time or settle them all, and read the recorded decisions and scripts. Options such as transfer
 * mode must be set before the screen is shown, since the view load already acts on them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/TavrineCookieManager.h"
#include "unit/game/GameScreenFixture.h"

using platform::NavigationType;
using platform::fake::FakeWebPage;

namespace game_test {
namespace {

class GameScreenLoadTest : public GameScreenFixture {
  protected:
    // A user record whose callback page is the given text.
    void storeCallbackPage(const std::string& page) {
        // Parsing the text creates the user record and stores the page in it, so the tests need no
        // direct access to the store.
        TavrineCookieManager::sharedManager().parseCookieData(page);
    }
};

// The load option and transfer mode pick the page; the header fields are passed in separately, to
// show that having them is not enough to send them.
struct FirstPageCase {
    const char* name;
    int loadOption;
    bool transfer;
    bool withHeaderFields;
    const char* storedCallbackPage;  // nullptr: no user record; "": a record without a callback page
    // No value means that the screen must not start a load at all.
    std::optional<std::string> expectedUrl;
    bool expectHeaderFields;
};

// In the first row %2F becomes a slash and the three bytes E3 81 82 become one character. The
// broken escape has just two of those three bytes, which is not valid UTF-8, so the stored page is
// dropped for the start page. Option 1 ignores the header fields and option 2 sends them, in
// transfer mode too.
const FirstPageCase kFirstPageCases[] = {
    {"callback page decoded and app id added", 0, false, false,
     "http://site.example/my%2Fpage%E3%81%82?from=a", "http://site.example/my/pageあ?from=a?app_id=17",
     false},
    {"no record: the start page", 0, false, false, nullptr, kStartPage, false},
    {"no stored callback page: the start page", 0, false, false, "", kStartPage, false},
    {"a callback page with a broken escape: the start page", 0, false, false, "http://site.example/%E3%81",
     kStartPage, false},
    {"start page", 1, false, true, nullptr, kStartPage, false},
    {"start page with the header fields", 2, false, true, nullptr, kStartPage, true},
    {"unknown option", 3, false, true, nullptr, std::nullopt, false},
    {"transfer start page", 0, true, false, nullptr, kTransferStartPage, false},
    {"transfer start page with the header fields", 2, true, true, nullptr, kTransferStartPage, true},
};

class GameScreenFirstPageTest : public GameScreenLoadTest,
                                public ::testing::WithParamInterface<FirstPageCase> {};

TEST_P(GameScreenFirstPageTest, FollowsTheLoadOption) {
    const FirstPageCase& c = GetParam();
    const StringDictionary fields = {{"Cookie", "TVX_LOGIN_SESSION=tvx-9"}, {"X-Auth-Key", "key-1"}};
    // An empty string still creates a record, so this tests the pointer and not the text.
    if (c.storedCallbackPage)
        storeCallbackPage(c.storedCallbackPage);
    auto screen = makeScreen(c.loadOption);
    screen->setTransfer(c.transfer);
    if (c.withHeaderFields)
        screen->setCookieDict(fields);
    // Ownership moves to the fixture here; later tests reach the shown screen through game.
    show(std::move(screen));

    const auto& decisions = web().decisions();
    if (!c.expectedUrl) {
        EXPECT_TRUE(decisions.empty());
        return;
    }
    // Exactly one decision, so the fallback to the start page is not preceded by an attempt at the
    // stored page.
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].url, *c.expectedUrl);
    const platform::HeaderList expected(fields.begin(), fields.end());
    // All of the fields or none: a request without the header option must carry neither the cookie
    // nor the key.
    EXPECT_EQ(decisions[0].headers, c.expectHeaderFields ? expected : platform::HeaderList{});
}

// Test names may hold only letters, digits and underscores, so the readable row names pass through
// testName first.
INSTANTIATE_TEST_SUITE_P(Cases, GameScreenFirstPageTest, ::testing::ValuesIn(kFirstPageCases),
                         [](const auto& info) { return testName(info.param.name); });

// Nothing is settled here, so these values come from showing the screen and not from a finished
// page.
TEST_F(GameScreenLoadTest, ViewLoadPreparesTheScreen) {
    TavrineViewController& screen = show();

    EXPECT_TRUE(screen.inReviewMode());
    EXPECT_FALSE(screen.connected());
    EXPECT_EQ(screen.playBgmName(), AudioPlayer::kBaseBgm);
    EXPECT_EQ(playingTracks(), std::vector<std::string>{AudioPlayer::kBaseBgm});
    // The default volume is stored as this exact text, with the trailing f.
    EXPECT_EQ(defaults().stringForKey("udBgmVolume"), "1.0f");
    EXPECT_FALSE(window->isStatusBarHidden());
    EXPECT_FLOAT_EQ(TavrineViewController::systemVersionValue(), 8.1f);
    EXPECT_TRUE(TavrineViewController::leftoverTransactionMode());
    EXPECT_FALSE(web().bounces());
    EXPECT_FALSE(screen.webView()->scrollView().bouncesZoom());
    const auto& o = screen.outlets();
    EXPECT_EQ(o.menuBackView->alpha(), 0);
    EXPECT_EQ(o.supportBlankView->alpha(), 0);
    EXPECT_EQ(o.reloadGrayImage->alpha(), 0);
    EXPECT_EQ(o.supportGrayImage->alpha(), 0);
    EXPECT_EQ(screen.viewLoadError(), std::nullopt);
}

// Settings from an earlier run win over the defaults: the stored footer status ends review mode,
// and with the playing flag set and a zero volume the view load starts no track.
TEST_F(GameScreenLoadTest, ReleasedFooterAndPlayingMusicAreKept) {
    defaults().setBool("udFutterButtonStatus", true);
    defaults().setString("udBgmVolume", "0.000000");
    auto screen = makeScreen();
    screen->setBgmPlaying(true);
    show(std::move(screen));

    EXPECT_FALSE(game->inReviewMode());
    EXPECT_TRUE(playingTracks().empty());
}

TEST_F(GameScreenLoadTest, LoadStartLocksTheFooterUntilTheFooterIsSet) {
    show();
    const auto& o = game->outlets();
    // The first event locks the footer and starts both indicators.
    web().deliverNext();
    EXPECT_EQ(o.barLockView->alpha(), 0.5);
    EXPECT_EQ(o.indicatorView->alpha(), 1);
    EXPECT_TRUE(o.indicatorView->isAnimating());
    EXPECT_TRUE(window->isNetworkActivityIndicatorVisible());

    // The second event ends the network indicator only. The footer lock outlives the page load,
    // because the footer has not been set yet.
    web().deliverNext();
    EXPECT_FALSE(window->isNetworkActivityIndicatorVisible());
    EXPECT_EQ(o.barLockView->alpha(), 0.5);
    EXPECT_TRUE(o.indicatorView->isAnimating());
}

TEST_F(GameScreenLoadTest, FinishedLoadScrollsToTopSwitchesCalloutOffAndAppliesMusic) {
    show();
    web().setContentOffset(0, 300);  // the player scrolled the page
    // A requested track is only noted here; the end of the load starts it, makes it the current
    // one and clears the request.
    game->setBgmChange(AudioPlayer::kBattleBgm);
    web().settle();

    EXPECT_EQ(web().contentOffset(), (std::pair<double, double>{0, 0}));
    // Later scripts may follow, so only the first two are fixed: the address is read before the
    // callout is switched off.
    ASSERT_GE(web().scripts().size(), 2u);
    EXPECT_EQ(web().scripts()[0], "document.URL");
    EXPECT_EQ(web().scripts()[1], "document.documentElement.style.webkitTouchCallout = 'none';");
    EXPECT_EQ(playingTracks(), std::vector<std::string>{AudioPlayer::kBattleBgm});
    EXPECT_EQ(game->playBgmName(), AudioPlayer::kBattleBgm);
    EXPECT_EQ(game->bgmChange(), "");
}

TEST_F(GameScreenLoadTest, TransferModeUnlocksTheFooterAtTheEndOfEveryLoad) {
    auto screen = makeScreen(0);
    screen->setTransfer(true);
    show(std::move(screen));
    // The page fails as cancelled, so the unlock is shown to happen even when a load does not
    // succeed.
    webViews.site().setPage(kTransferStartPage, FakeWebPage::failing(platform::UrlError::Cancelled));
    web().settle();

    EXPECT_EQ(game->outlets().barLockView->alpha(), 0);
    EXPECT_EQ(game->outlets().indicatorView->alpha(), 0);
    EXPECT_FALSE(game->outlets().indicatorView->isAnimating());
}

// An error as the web view reports it, and whether the player should be told.
struct FailedLoadCase {
    const char* name;
    const char* domain;
    int code;
    const char* failingUrl;
    bool alert;
};

// Domain, code and address decide together. An unknown host alerts for nohost.example but not for
// the tavrine pseudo-host, whose commands are addresses that never resolve; the host is compared
// without regard to case. Cancelled loads and engine errors stay quiet.
const FailedLoadCase kFailedLoadCases[] = {
    {"offline", platform::UrlError::kDomain, platform::UrlError::NotConnectedToInternet,
     "http://site.example/a", true},
    {"timed out", platform::UrlError::kDomain, platform::UrlError::TimedOut, "http://site.example/a", true},
    {"real host not found", platform::UrlError::kDomain, platform::UrlError::CannotFindHost,
     "http://nohost.example/a", true},
    {"pseudo-host command", platform::UrlError::kDomain, platform::UrlError::CannotFindHost,
     "http://tavrine/chargeRequest?send_data=e30=", false},
    {"pseudo-host in capitals", platform::UrlError::kDomain, platform::UrlError::CannotFindHost,
     "http://TAVRINE/transferStartResponse?status=0", false},
    {"cancelled", platform::UrlError::kDomain, platform::UrlError::Cancelled, "http://site.example/a", false},
    {"engine error", platform::WebError::kWebKitDomain, platform::WebError::kFrameLoadInterrupted,
     "http://site.example/a", false},
};

// One screen takes all the failures in turn, so scroll position and indicator are set anew for
// each case and alerts are counted against the number before it.
TEST_F(GameScreenLoadTest, FailedLoadAlertsOnNetworkErrorsOnly) {
    show();
    for (const auto& c : kFailedLoadCases) {
        SCOPED_TRACE(c.name);
        web().setContentOffset(0, 300);
        window->setNetworkActivityIndicatorVisible(true);
        const std::size_t shownBefore = alerts().alerts().size();
        platform::WebError error;
        error.domain = c.domain;
        error.code = c.code;
        error.failingUrl = c.failingUrl;
        // The delegate method is called directly, which allows error and address to be combined
        // freely without a page behind them.
        game->webViewDidFailLoadWithError(*game->webView(), error);

        EXPECT_FALSE(window->isNetworkActivityIndicatorVisible());
        EXPECT_EQ(alerts().alerts().size(), shownBefore + (c.alert ? 1 : 0));
        // A quiet failure ends the load: the page goes back to its top.
        EXPECT_EQ(web().contentOffset().second, c.alert ? 300 : 0);
    }
    // No alert was dismissed, so all those raised in the loop are still here and must share one
    // text.
    for (const auto& alert : alerts().alerts()) {
        EXPECT_EQ(alert.title, "通信エラー");
        EXPECT_EQ(alert.message, "通信エラーが発生しました。\n電波の良い場所で再度お試しください。");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    }
}

TEST_F(GameScreenLoadTest, NetworkAlertButtonReloadsTheFailedPage) {
    webViews.site().setPage(kStartPage, FakeWebPage::failing(platform::UrlError::NotConnectedToInternet));
    show();
    web().settle();
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"通信エラー"});

    // The page is repaired before the tap, because the button starts the reload at once.
    webViews.site().setPage(kStartPage, 200, "<html></html>");
    ASSERT_TRUE(alerts().tapFrontButton(0));
    ASSERT_EQ(web().decisions().size(), 2u);
    EXPECT_EQ(web().decisions()[1].url, kStartPage);
    // The type tells a real reload from a fresh request for the same address.
    EXPECT_EQ(web().decisions()[1].type, NavigationType::Reload);
    web().settle();
    EXPECT_EQ(web().committedUrl(), kStartPage);
    EXPECT_EQ(alerts().alerts().size(), 0u);
}

TEST_F(GameScreenLoadTest, PseudoHostCommandLoadEndsQuietly) {
    show();
    web().settle();
    // The command is taken from the link, and its load then fails on the unknown host. The start
    // page stays committed.
    web().simulateLinkClick("http://tavrine/chargeRequest?send_data=e30=");
    web().settle();
    // Only the purchase's own alert of a payload without values shows; the load's end shows none.
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts()[0].message, "購入が許可されていません。");
    EXPECT_EQ(web().committedUrl(), kStartPage);
}

TEST_F(GameScreenLoadTest, BackGoesBackOrLeavesOnlyInTransferMode) {
    show();
    web().settle();
    // This reload makes the second decision, which is why the count stays at 2 after the back tap
    // below.
    window->tapView(*game->outlets().reloadButton);
    EXPECT_EQ(web().decisions().back().type, NavigationType::Reload);
    web().settle();

    game->tapBackButton();  // nothing to go back to outside transfer mode
    EXPECT_EQ(web().decisions().size(), 2u);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), game);

    // A followed link gives the history an entry, so the next back tap has somewhere to go.
    web().simulateLinkClick("http://site.example/mypage/top");
    web().settle();
    game->tapBackButton();
    EXPECT_EQ(web().decisions().back().url, kStartPage);
    EXPECT_EQ(web().decisions().back().type, NavigationType::BackForward);
}

TEST_F(GameScreenLoadTest, BackOnTheFirstTransferPageLeavesAndEveryObservationEnds) {
    auto screen = makeScreen(0);
    screen->setTransfer(true);
    show(std::move(screen));
    web().settle();

    game->tapBackButton();
    EXPECT_TRUE(window->isStatusBarHidden());
    // Leaving is animated: the status bar hides at once, but the screen is let go only after the
    // transition, with 0.1 seconds to spare.
    fakes.advance(platform::ui::ViewController::kTransitionDuration + 0.1);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(webViews.last(), nullptr);

    // The released screen hears nothing more.
    fakes.notificationCenter().postNotification("TavrineViewActive");
    // Both events are ones the screen listens to while alive. An observation left behind would
    // reach a destroyed object.
    window->setStatusBarHidden(false);
    fakes.runUntilIdle();
}

}  // namespace
}  // namespace game_test
