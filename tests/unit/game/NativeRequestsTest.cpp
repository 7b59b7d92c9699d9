/*
 * Checks which requests the game screen sends to the nativeapp paths of the site, with what
 * address, and when they are repeated. A test stores values in the defaults, brings the screen up
 * with showStartPage, then either calls a post method itself or commits a page of the site, which
 * sets off the ad id registration or the device token request. The fake loader holds each request
 * until the test answers or fails it. connected() shows whether a request is in flight, and postId
 * which kind was posted last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/DeviceIdUtil.h"
#include "net/WebAccessUtil.h"
#include "unit/game/CommandsFixture.h"

namespace game_test {
namespace {

// The fake clock starts at 2015-03-04 05:06:07 UTC, 14:06:07 in the device's zone (Tokyo).
constexpr const char* kNow19 = "2015-03-04%2014:06:07";
// The same moment without separators: the date parameter carries this form, device_time the one
// above.
constexpr const char* kNow14 = "20150304140607";
constexpr const char* kSitePage = "http://site.example/mypage/top";

// The footer is released for good, so finished loads send no user-status request of the footer's own.
class NativeRequestsTest : public CommandsFixture {
  protected:
    NativeRequestsTest() { defaults().setBool("udFutterButtonStatus", true); }

    // Requests of the game screen itself, sent after the screen came up.
    std::vector<std::string> nativeUrls() {
        // Keeps the order of sending, so back() is the newest native request and addresses outside
        // that path never disturb the counts.
        std::vector<std::string> urls;
        for (const auto& url : sentUrls())
            if (url.starts_with("http://site.example/nativeapp/"))
                urls.push_back(url);
        return urls;
    }
    // Answers whichever request was sent last, native or not, so at least one must exist and the
    // one under test must be the newest. Running until idle lets any follow-up request go out
    // before the caller counts.
    void answerLast(const std::string& body) {
        loader().respond(loader().requestCount() - 1, 200, body);
        fakes.runUntilIdle();
    }
};

TEST_F(NativeRequestsTest, EveryRequestIsABodylessPostWithTheUserAgent) {
    showStartPage();
    // The post method is called directly here, so the test raises the flag itself; it must still
    // be up at the end, as the request is not answered.
    game->setConnected(true);
    ASSERT_NE(game->postRegistDeviceTime(), nullptr);
    const auto& sent = loader().lastRequest();
    EXPECT_EQ(sent.request.url, std::string("http://site.example/nativeapp/regist_device_time?device_time=") +
                                    kNow19 + "&date=" + kNow14);
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_FALSE(sent.request.body);
    // The custom part is built from the same 17 that postId gives below, so header and postId must
    // agree on the kind of request.
    EXPECT_EQ(sent.header("User-Agent"),
              WebAccessUtil::getDefaultUserAgentString() + WebAccessUtil::getCustomUserAgentString("17"));
    EXPECT_EQ(game->nativeRequests().postId, "17");
    EXPECT_TRUE(game->connected());
}

TEST_F(NativeRequestsTest, UserStatusCarriesTheStoredIdOrNull) {
    showStartPage();
    game->setConnected(true);
    game->postUserStatus();
    // With no udSnsId stored, the parameter carries the literal text (null) rather than being
    // empty or left out.
    EXPECT_EQ(loader().lastRequest().request.url,
              std::string("http://site.example/nativeapp/get_user_status?sns_id=(null)&date=") + kNow14);
    // The id is read at each post: the second call picks it up without a new screen.
    defaults().setString("udSnsId", "sns-1");
    game->postUserStatus();
    EXPECT_EQ(loader().lastRequest().request.url,
              std::string("http://site.example/nativeapp/get_user_status?sns_id=sns-1&date=") + kNow14);
    EXPECT_EQ(game->nativeRequests().postId, "3");
}

// A stored value that cannot be part of an address makes no request at all, and nothing stays in flight.
TEST_F(NativeRequestsTest, AddressThatCannotBeMadeSendsNothing) {
    showStartPage();
    // A space, a percent sign without two hex digits after it, and bytes outside ASCII.
    for (const char* snsId : {"has space", "bad%zz", "\xe3\x81\x82"}) {
        SCOPED_TRACE(snsId);
        defaults().setString("udSnsId", snsId);
        const std::size_t before = loader().requestCount();
        // Raised again in each round, because the refused post must be what lowers it; otherwise
        // the last check would prove nothing.
        game->setConnected(true);
        EXPECT_EQ(game->postUserStatus(), nullptr);
        EXPECT_EQ(loader().requestCount(), before);
        EXPECT_FALSE(game->connected());
    }
}

TEST_F(NativeRequestsTest, UnacceptedTokenIsSentFiveTimesInAll) {
    // With the ad id marked complete, the page commit goes straight on to the token. No
    // deviceToken is stored beside latestDeviceToken, and that is what sets this test apart from
    // ForcedTokenIsNotRetried.
    defaults().setString("udRegistAdId", "complete");
    defaults().setString("latestDeviceToken", "0a1b2c3d-4e5f6a7b");
    defaults().setString("udSnsId", "sns-2");
    showStartPage();
    commitPage(kSitePage);
    const std::string tokenUrl =
        std::string("http://site.example/nativeapp/set_device_token?device_token_id=") +
        "0a1b2c3d-4e5f6a7b&sns_id=sns-2&date=" + kNow14;
    // Round n begins with n requests sent and the nth unanswered. Rounds 1, 3 and 5 answer with
    // result 0, rounds 2 and 4 time out.
    for (int send = 1; send <= 5; ++send) {
        SCOPED_TRACE(send);
        ASSERT_EQ(nativeUrls().size(), static_cast<std::size_t>(send));
        EXPECT_EQ(nativeUrls().back(), tokenUrl);
        EXPECT_TRUE(game->connected());
        // Unusable answers and failed connections alike send the token again.
        if (send % 2) {
            answerLast(R"({"result":"0"})");
        } else {
            ASSERT_TRUE(loader().fail(loader().requestCount() - 1, platform::UrlError::TimedOut));
            fakes.runUntilIdle();
        }
    }
    // The answer given in round 5 brings no sixth request and lowers the flag.
    EXPECT_EQ(nativeUrls().size(), 5u);
    EXPECT_FALSE(game->connected());
    // The next page load of the game site starts a new series.
    commitPage("http://site.example/story");
    EXPECT_EQ(nativeUrls().size(), 6u);
}

TEST_F(NativeRequestsTest, ForcedTokenWithoutAPushTokenGoesOnceAndAcceptanceEndsIt) {
    defaults().setString("udRegistAdId", "complete");
    showStartPage();
    commitPage(kSitePage);
    ASSERT_EQ(nativeUrls(),
              std::vector<std::string>{std::string("http://site.example/nativeapp/set_device_token?"
                                                   "device_token_id=(null)&sns_id=(null)&date=") +
                                       kNow14});
    answerLast(R"({"result":"1"})");
    // There was no token to record, so deviceToken stays unset; the ver1.0 entry alone keeps the
    // next page commit from sending again.
    EXPECT_EQ(defaults().objectForKey("deviceToken"), std::nullopt);
    EXPECT_EQ(defaults().stringForKey("udForceDeviceTokenidRequest"), "ver1.0");
    EXPECT_FALSE(game->connected());
    commitPage("http://site.example/story");
    EXPECT_EQ(nativeUrls().size(), 1u);
}

// A token sent only because acceptance was never recorded is not sent again on an unusable answer.
TEST_F(NativeRequestsTest, ForcedTokenIsNotRetried) {
    defaults().setString("udRegistAdId", "complete");
    // Both entries hold the same token, so there is no new one to deliver. Result 0 then ends the
    // matter, where UnacceptedTokenIsSentFiveTimesInAll sends again.
    defaults().setString("latestDeviceToken", "aa");
    defaults().setString("deviceToken", "aa");
    showStartPage();
    commitPage(kSitePage);
    ASSERT_EQ(nativeUrls().size(), 1u);
    answerLast(R"({"result":"0"})");
    EXPECT_EQ(nativeUrls().size(), 1u);
    EXPECT_FALSE(game->connected());
}

TEST_F(NativeRequestsTest, AdIdIsRegisteredOnceWithItsInstallDate) {
    defaults().setString("udAdId", "ad-5");
    defaults().setString("udInstallDate", "2015-03-01 10:20:30");
    defaults().setString("udSnsId", "sns-3");
    showStartPage();
    commitPage(kSitePage);
    // The space in the stored install date goes out as %20. Unlike the other native requests
    // tested here, this one has no date parameter.
    ASSERT_EQ(nativeUrls(),
              std::vector<std::string>{"http://site.example/nativeapp/regist_ad_id?accd=ad-5&terminal_key=" +
                                       DeviceIdUtil::getDeviceId() +
                                       "&sns_id=sns-3&install_date=2015-03-01%2010:20:30"});
    EXPECT_EQ(game->nativeRequests().postId, "14");
    answerLast(R"({"result":"1"})");
    // This is the mark the token tests store up front to get past the registration.
    EXPECT_EQ(defaults().stringForKey("udRegistAdId"), "complete");
    EXPECT_FALSE(game->connected());
}

TEST_F(NativeRequestsTest, AdIdWithNothingToSendCountsAsDoneAndTheTokenFollows) {
    // Each case lacks one of the two values the registration needs.
    const struct {
        const char* name;
        bool adId;
        bool installDate;
    } cases[] = {{"no ad id", false, true}, {"no install date", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has left its complete mark and its values behind; with the mark in place
        // the registration would not be tried at all.
        defaults().removeObjectForKey("udRegistAdId");
        defaults().removeObjectForKey("udAdId");
        defaults().removeObjectForKey("udInstallDate");
        if (c.adId)
            defaults().setString("udAdId", "ad-6");
        if (c.installDate)
            defaults().setString("udInstallDate", "2015-03-01 10:20:30");
        // Each case needs a fresh screen. The pointer is cleared before the window is destroyed,
        // so nothing here still refers to the old screen.
        game = nullptr;
        window.reset();
        showStartPage();
        // The list runs over the whole test, so the second case already finds the token request of
        // the first.
        const std::size_t before = nativeUrls().size();

        commitPage(kSitePage);

        EXPECT_EQ(defaults().stringForKey("udRegistAdId"), "complete");
        const auto urls = nativeUrls();
        // Exactly one more: the registration is passed over without a request, and the token goes
        // out on the same page commit.
        ASSERT_EQ(urls.size(), before + 1);
        EXPECT_TRUE(urls.back().starts_with("http://site.example/nativeapp/set_device_token?"));
    }
}

}  // namespace
}  // namespace game_test
