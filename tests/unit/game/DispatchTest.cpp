/*
 * Checks how the game screen handles answers to its native requests and their failures. Requests
 * are told apart by a code: 2 for the device token, 3 for the user status, 14 for the ad id, 17
 * for the device time. A test sends one by its code, lets the fake loader answer or fail it by
 * index, and runs the loop. A readable body sets the footer's release flags and review mode, then
 * the step of the code follows, from a route in NativeAnswerTable where there is one. The
 * connected flag stays on while a resend is out.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/NativeAnswerTable.h"
#include "unit/game/CommandsFixture.h"

namespace game_test {
namespace {

// Names under which the footer keeps its release flags; answers use longer keys, such as
// shop_release_flag for shop.
const char* const kFeatures[] = {"closet", "room", "salon", "shop",       "mate",
                                 "bbs",    "rank", "album", "collection", "avatarGacha"};

class DispatchTest : public CommandsFixture {
  protected:
    DispatchTest() {
        defaults().setString("latestDeviceToken", "tok-1");
        defaults().setString("udAdId", "ad-1");
        defaults().setString("udInstallDate", "2015-03-01 10:20:30");
    }

    // Sends the request of the code as the screen's callers do.
    void send(const std::string& code) {
        // Raised before the request, so a test can see afterwards whether handling the answer
        // lowered it.
        game->setConnected(true);
        if (code == "2")
            game->postDeviceToken();
        else if (code == "3")
            game->postUserStatus();
        else if (code == "14")
            game->postRegistAdId();
        else if (code == "17")
            game->postRegistDeviceTime();
        ASSERT_EQ(game->nativeRequests().postId, code);
    }
    void answer(std::size_t index, const std::string& body) {
        ASSERT_TRUE(loader().respond(index, 200, body));
        fakes.runUntilIdle();
    }
    // Index of the newest request. With none sent the unsigned subtraction would wrap, so it is
    // for use after a send.
    std::size_t last() { return loader().requestCount() - 1; }
    double lockAlpha() { return game->outlets().barLockView->alpha(); }

    // The release flags as texts: a text value as it is, the number 0 as "#0".
    std::map<std::string, std::string> flags() {
        // Dereferences footerReleaseFlags, so an answer must have set the flags first; the # keeps
        // the number 0 apart from the text "0".
        std::map<std::string, std::string> texts;
        for (const auto& [feature, value] : *game->footer().footerReleaseFlags)
            texts[feature] = value.is_string() ? value.get<std::string>() : "#" + value.dump();
        return texts;
    }
    std::map<std::string, std::string> flagsWith(const std::map<std::string, std::string>& set) {
        std::map<std::string, std::string> expected;
        // A feature the answer leaves out is expected as the number 0, not as missing, so
        // flagsWith({}) has ten entries of "#0".
        for (const char* feature : kFeatures)
            expected[feature] = set.count(feature) ? set.at(feature) : "#0";
        return expected;
    }
};

// ---------------------------------------------------------------------------------------------------
// What each kind of body does under each code.

enum class Flags { Untouched, AllZero, ShopOne };

struct BodyCase {
    const char* name;
    const char* code;
    std::string body;
    Flags flags;
    bool reviewAfter;  // review mode starts on: the footer was never released on this device
    // True where handling the answer sends one more request, which in this table happens for code
    // 2 alone.
    bool resent;
    bool adIdDone;
    // The lock view goes from alpha 0.5 to 0; in the table every readable user status does this,
    // released or not.
    bool lockHidden;
};

// Empty text, bytes that are not UTF-8 and an array with entries leave flags and review mode
// alone. An error page or [] is read as an answer without keys: the flags become 0 and review mode
// ends. The token is sent again after an empty, refused or keyless answer, but not after one that
// is not UTF-8.
const BodyCase kBodyCases[] = {
    {"device time answer", "17", R"({"shop_release_flag":"1","in_review_flag":"0"})", Flags::ShopOne, false,
     false, false, false},
    {"device time empty", "17", "", Flags::Untouched, true, false, false, false},
    {"device time error page", "17", "<html>error</html>", Flags::AllZero, false, false, false, false},
    {"device time not utf8", "17", "{\"result\":\"\xff\"}", Flags::Untouched, true, false, false, false},
    {"device time json array", "17", "[1,2]", Flags::Untouched, true, false, false, false},
    {"device time empty json array", "17", "[]", Flags::AllZero, false, false, false, false},
    {"token empty", "2", "", Flags::Untouched, true, true, false, false},
    {"token error page", "2", "<html>error</html>", Flags::AllZero, false, true, false, false},
    {"token not utf8", "2", "\xff\xfe", Flags::Untouched, true, false, false, false},
    {"token refused", "2", R"({"result":"0","shop_release_flag":"1"})", Flags::ShopOne, false, true, false,
     false},
    {"token accepted", "2", R"({"result":"1"})", Flags::AllZero, false, false, false, false},
    {"token accepted as a number", "2", R"({"result":1})", Flags::AllZero, false, false, false, false},
    {"ad id accepted", "14", R"({"result":"1","in_review_flag":"1"})", Flags::AllZero, true, false, true,
     false},
    {"ad id refused", "14", R"({"result":"0"})", Flags::AllZero, false, false, false, false},
    {"ad id empty", "14", "", Flags::Untouched, true, false, false, false},
    {"user status released", "3", R"({"status":"1","shop_release_flag":"1"})", Flags::ShopOne, false, false,
     false, true},
    {"user status not released", "3", R"({"status":"0"})", Flags::AllZero, false, false, false, true},
    {"user status without status", "3", "{}", Flags::AllZero, false, false, false, true},
    {"user status empty", "3", "", Flags::Untouched, true, false, false, false},
    {"user status not utf8", "3", "\xc3", Flags::Untouched, true, false, false, false},
};

class DispatchBodyTest : public DispatchTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(DispatchBodyTest, HandlesTheBodyByTheCode) {
    const BodyCase& c = GetParam();
    showStartPage();
    // Both start values are asserted, since an unchanged result proves something only if the start
    // is known.
    ASSERT_TRUE(game->inReviewMode());
    ASSERT_EQ(lockAlpha(), 0.5);
    send(c.code);
    const std::size_t sent = loader().requestCount();

    answer(last(), c.body);

    switch (c.flags) {
        case Flags::Untouched:
            EXPECT_FALSE(game->footer().footerReleaseFlags);
            break;
        case Flags::AllZero:
            EXPECT_EQ(flags(), flagsWith({}));
            break;
        case Flags::ShopOne:
            EXPECT_EQ(flags(), flagsWith({{"shop", "1"}}));
            break;
    }
    EXPECT_EQ(game->inReviewMode(), c.reviewAfter);
    EXPECT_EQ(loader().requestCount(), sent + (c.resent ? 1 : 0));
    // A resend keeps connected on; without one the series is over and the flag is off.
    EXPECT_EQ(game->connected(), c.resent);
    EXPECT_EQ(defaults().stringForKey("udRegistAdId") == std::string("complete"), c.adIdDone);
    EXPECT_EQ(lockAlpha(), c.lockHidden ? 0.0 : 0.5);
    // The buffer still holds the answered body byte for byte, even when it was unreadable or a
    // resend has gone out.
    EXPECT_EQ(game->nativeRequests().receivedData, c.body);
}

INSTANTIATE_TEST_SUITE_P(Table, DispatchBodyTest, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) { return testName(info.param.name); });

// After acceptance deviceToken holds the tok-1 that the constructor stored as latestDeviceToken,
// and neither of the two request checks asks for the token to be sent again.
TEST_F(DispatchTest, AcceptedTokenRecordsTheCurrentOne) {
    showStartPage();
    send("2");
    answer(last(), R"({"result":"1"})");
    EXPECT_EQ(defaults().stringForKey("deviceToken"), "tok-1");
    EXPECT_EQ(defaults().stringForKey("udForceDeviceTokenidRequest"), "ver1.0");
    EXPECT_FALSE(game->isDeviceTokenRequest());
    EXPECT_FALSE(game->isForceDeviceTokenRequest());
}

// ---------------------------------------------------------------------------------------------------
// Flags of every answer replace those of the one before.

TEST_F(DispatchTest, EachAnswerOverwritesAllTenFlags) {
    showStartPage();
    send("17");
    answer(last(), R"({"avatar_closet_release_flag":"1","room_release_flag":"1","salon_release_flag":"1",
        "shop_release_flag":"1","mate_release_flag":"1","communication_release_flag":"1",
        "ranking_release_flag":"1","album_release_flag":"1","collection_sheet_release_flag":"1",
        "avatar_gacha_release_flag":"1"})");
    std::map<std::string, std::string> allOne;
    for (const char* feature : kFeatures)
        allOne[feature] = "1";
    EXPECT_EQ(flags(), allOne);

    // The second answer names two features, so the other eight fall back to 0 instead of keeping
    // the "1" from before. The number 2 is kept as the text "2", since flags() would show a kept
    // number as "#2".
    send("17");
    answer(last(), R"({"shop_release_flag":"yes","album_release_flag":2,"in_review_flag":true})");
    EXPECT_EQ(flags(), flagsWith({{"shop", "yes"}, {"album", "2"}}));
    EXPECT_TRUE(game->inReviewMode());
    EXPECT_TRUE(TavrineViewController::boolValue(game->footer().footerReleaseFlags->at("shop")));
    EXPECT_FALSE(TavrineViewController::boolValue(game->footer().footerReleaseFlags->at("room")));
}

// A text is true when, after spaces or tabs, a sign and zeros, the next character is Y, y, T, t or
// a digit from 1 to 9. So "-0Y" is true: the sign and the zero are passed and Y decides. "0x1"
// stops at x and "\n1" at the line break, so both are false.
TEST(DispatchTruthValueTest, ReadsFlagsAsThePlatformDoes) {
    const struct {
        nlohmann::json value;
        bool truth;
    } cases[] = {
        {"1", true},  {"9", true},    {"0", false},   {"", false},      {" 1", true},   {"\t+01", true},
        {"-5", true}, {"007", true},  {"000", false}, {"YES", true},    {"yes", true},  {"true", true},
        {"T", true},  {"y", true},    {"no", false},  {"false", false}, {"x1", false},  {" Y", true},
        {"+", false}, {"0x1", false}, {"-0Y", true},  {"\n1", false},   {"1abc", true}, {0, false},
        {2, true},    {true, true},   {false, false}, {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(TavrineViewController::boolValue(c.value), c.truth);
    }
}

// ---------------------------------------------------------------------------------------------------
// Failed connections.

TEST_F(DispatchTest, FailedConnectionsRetryOnlyTheToken) {
    // The token must stay last: its retry is answered at the end of its turn, which sets the
    // flags, and the check that no flags are set would fail for a code after it.
    const struct {
        const char* code;
        bool resent;
    } cases[] = {{"3", false}, {"14", false}, {"17", false}, {"2", true}};
    showStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        send(c.code);
        const std::size_t sent = loader().requestCount();
        ASSERT_TRUE(loader().fail(last(), platform::UrlError::NotConnectedToInternet));
        fakes.runUntilIdle();
        EXPECT_EQ(loader().requestCount(), sent + (c.resent ? 1 : 0));
        EXPECT_EQ(game->connected(), c.resent);
        EXPECT_EQ(lockAlpha(), 0.5);
        EXPECT_FALSE(game->footer().footerReleaseFlags);
        if (c.resent) {
            answer(last(), R"({"result":"1"})");
            EXPECT_FALSE(game->connected());
        }
    }
}

// A retry whose address cannot be made ends the series at once instead of looping on failures.
TEST_F(DispatchTest, TokenRetryThatCannotBeSentEndsTheSeries) {
    // The space keeps an address from being made with this token, so postDeviceToken returns null,
    // sends nothing and lowers connected itself.
    defaults().setString("latestDeviceToken", "tok 2");
    showStartPage();
    const std::size_t before = loader().requestCount();
    game->setConnected(true);
    EXPECT_EQ(game->postDeviceToken(), nullptr);
    EXPECT_FALSE(game->connected());
    EXPECT_EQ(loader().requestCount(), before);
}

// ---------------------------------------------------------------------------------------------------
// Answers are handled by the request that got them.

// Two connections outstanding at once, their answers arriving in small interleaved chunks: each answer
// is read from its own buffer and handled by its own code, whatever postId says by then.
TEST_F(DispatchTest, EachConnectionKeepsItsCodeAndBuffer) {
    showStartPage();
    send("14");
    // Kept at once, because last() moves on with the next send.
    const std::size_t adId = last();
    game->setConnected(false);
    send("2");
    const std::size_t token = last();
    game->setConnected(false);
    send("17");
    // Three bytes at a time, so neither body arrives whole and a shared buffer would mix the two.
    loader().setChunkSize(3);

    // Answered in the reverse order of sending, while the device time, sent last, stays unanswered
    // and postId keeps its "17".
    ASSERT_TRUE(loader().respond(token, 200, R"({"result":"1","shop_release_flag":"1"})"));
    ASSERT_TRUE(loader().respond(adId, 200, R"({"result":"1","album_release_flag":"1"})"));
    fakes.runUntilIdle();

    EXPECT_EQ(defaults().stringForKey("deviceToken"), "tok-1");
    EXPECT_EQ(defaults().stringForKey("udRegistAdId"), "complete");
    // The ad-id answer came last and set the flags of its own answer.
    EXPECT_EQ(flags(), flagsWith({{"album", "1"}}));
    EXPECT_EQ(game->nativeRequests().postId, "17");
}

TEST_F(DispatchTest, AnswerOfAnEarlierConnectionIsNotHandledAsTheLaterRequest) {
    showStartPage();
    send("3");
    const std::size_t status = last();
    game->setConnected(false);
    // From here postId is "17", so handling by postId would treat the status answer as the device
    // time and leave the lock at 0.5.
    send("17");

    answer(status, R"({"status":"0"})");

    // Handled as the user status: the footer's lock goes, as it never does for the device time.
    EXPECT_EQ(lockAlpha(), 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Routes that a concern registers from its own source file.

std::vector<std::string> routeCalls;

// A named function, so that a test can compare its address with the route in the table. An answer
// without the key a is recorded with an empty ending.
void recordAnswered(TavrineViewController&, const StringDictionary& answer) {
    routeCalls.push_back("answered " + (answer.count("a") ? answer.at("a") : std::string()));
}

// The device time has no route of its own, so a test may lend its code to one for its scope.
class DispatchRouteTest : public DispatchTest {
  protected:
    DispatchRouteTest() { routeCalls.clear(); }
};

TEST_F(DispatchRouteTest, RegisteredStepsTakeTheirCases) {
    // The route holds while this object lives, so it must stay in scope until the last answer has
    // been handled.
    const NativeAnswerTable::Registration registration{
        {"17",
         {.answered = recordAnswered,
          .retried = [](TavrineViewController&) { routeCalls.push_back("retried"); },
          .unreadable = [](TavrineViewController&) { routeCalls.push_back("unreadable"); }}}};
    showStartPage();
    // An error page counts as an answer without keys, an empty body is taken like a lost
    // connection, and an array with entries or bytes that are not UTF-8 are unreadable.
    const struct {
        const char* body;  // none: the connection fails
        const char* call;
    } cases[] = {{R"({"a":"x"})", "answered x"}, {"<html>", "answered "}, {"", "retried"},
                 {"[1]", "unreadable"},          {"\xff", "unreadable"},  {nullptr, "retried"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        routeCalls.clear();
        send("17");
        if (c.body) {
            answer(last(), c.body);
        } else {
            ASSERT_TRUE(loader().fail(last(), platform::UrlError::TimedOut));
            fakes.runUntilIdle();
        }
        EXPECT_EQ(routeCalls, std::vector<std::string>{c.call});
        EXPECT_FALSE(game->connected());
    }
}

// A request whose answers are taken unread changes no flag, and one whose failure is taken in flight
// keeps the flag for what its route goes on with.
TEST_F(DispatchRouteTest, UnreadAnswersAndFailuresInFlight) {
    // Here takenUnread goes before answered and failedInFlight before retried, although all four
    // steps are registered.
    const NativeAnswerTable::Registration registration{
        {"17",
         {.answered = recordAnswered,
          .retried = [](TavrineViewController&) { routeCalls.push_back("retried"); },
          .takenUnread = [](TavrineViewController&) { routeCalls.push_back("unread"); },
          .failedInFlight = [](TavrineViewController&) { routeCalls.push_back("in flight"); }}}};
    showStartPage();
    send("17");
    answer(last(), R"({"a":"x","shop_release_flag":"1","in_review_flag":"0"})");
    EXPECT_EQ(routeCalls, std::vector<std::string>{"unread"});
    // Had the body been read, it would have set the shop flag and ended review mode.
    EXPECT_FALSE(game->footer().footerReleaseFlags);
    EXPECT_TRUE(game->inReviewMode());
    EXPECT_FALSE(game->connected());

    routeCalls.clear();
    send("17");
    ASSERT_TRUE(loader().fail(last(), platform::UrlError::TimedOut));
    fakes.runUntilIdle();
    EXPECT_EQ(routeCalls, std::vector<std::string>{"in flight"});
    EXPECT_TRUE(game->connected());
}

// The table keeps the first route of a code, and a scoped registration leaves with its scope.
TEST_F(DispatchRouteTest, FirstRouteWinsAndScopedRoutesLeave) {
    {
        const NativeAnswerTable::Registration registration{{"17", {.answered = recordAnswered}},
                                                           {"2", {.answered = recordAnswered}}};
        ASSERT_NE(NativeAnswerTable::routeFor("17"), nullptr);
        // Code 2 has a route from before this scope, so the registration here does not replace it.
        EXPECT_NE(NativeAnswerTable::routeFor("2")->answered, &recordAnswered);
    }
    // Leaving the scope takes out only what the registration put in: the route of 17 goes, while
    // the earlier one of 2 survives although the same object named that code.
    EXPECT_EQ(NativeAnswerTable::routeFor("17"), nullptr);
    ASSERT_NE(NativeAnswerTable::routeFor("2"), nullptr);
    EXPECT_NE(NativeAnswerTable::routeFor("2")->answered, nullptr);
}

}  // namespace
}  // namespace game_test
