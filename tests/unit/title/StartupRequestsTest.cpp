/*
 * Drives TavrineCommon's launch requests against a fake loader and checks what each answer stores,
 * posts and sends next. The popup request leads to the app start notice, whose answer can start
 * the terminal registration, which is sent again after a failure; the session check stands apart
 * and reports by notification. Requests are answered by path, so a follow-up can be answered only
 * after the answer that causes it. Defaults and the request log build up within a test, so table
 * rows seed their own values and count from a mark.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "common/TavrineCommon.h"
#include "net/DeviceIdUtil.h"
#include "platform/ProgramState.h"
#include "unit/title/StartupTestFixture.h"

using nlohmann::json;
using startup_test::StartupTestFixture;

namespace {

// A marker, not a body: answerOrFail fails the connection when it meets this text.
constexpr const char* kFailure = "<network failure>";
// The bytes FF and FE occur in no UTF-8 text, so this body cannot be decoded even though it ends
// in a JSON object.
constexpr const char* kNotUtf8 = "\xff\xfe{}";
// The query belongs to the path here, because paths() cuts off only the base URL and requests are
// matched by what remains.
constexpr const char* kAppStartPath = "ios_app/appStartingNotify?app_id=17";
constexpr const char* kPopupPath = "ios_app/pop_up_request";
constexpr const char* kTerminalPath = "ios_app/terminalRegistRequest";
constexpr const char* kSessionPath = "ios_app/session_check";

// Seconds since the epoch of a "yyyy-MM-dd HH:mm:ss" text in the zone.
double epochOf(const std::string& text, const char* zoneName = "Asia/Tokyo") {
    // An unknown identifier gives null instead of falling back to UTC, so the name must exist in
    // the system's zone data.
    g_autoptr(GTimeZone) zone = g_time_zone_new_identifier(zoneName);
    // The fields are cut at fixed positions, so "2015-03-04 16:00:00" gives 2015, 3, 4, 16, 0 and
    // 0; leading zeros are required.
    g_autoptr(GDateTime) date = g_date_time_new(
        zone, std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)),
        std::stoi(text.substr(11, 2)), std::stoi(text.substr(14, 2)), std::stod(text.substr(17, 2)));
    return static_cast<double>(g_date_time_to_unix(date));
}

class StartupRequestsTest : public StartupTestFixture {
  protected:
    // The comparison is by text, not by pointer, so the marker also works from a row that holds
    // its body as a std::string.
    void answerOrFail(const std::string& path, const std::string& body) {
        if (body == kFailure)
            failRequest(path);
        else
            answer(path, body);
    }
    // Answered requests count too, since paths() covers the whole log; the number only grows
    // during a test.
    std::size_t countOf(const std::string& path) {
        const auto all = paths();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }
};

}  // namespace

TEST_F(StartupRequestsTest, PopupWindowOpensAtFourAndSixteenOClock) {
    struct Row {
        const char* now;
        const char* stored;
        bool open;
        const char* zone = "Asia/Tokyo";
    };
    // The popup opens when the stored date lies before the latest 04:00 or 16:00. At 15:00 the
    // window began at 04:00, so 05:00 keeps it closed and 03:00 opens it; at 03:59:59 it began at
    // 16:00 the day before. A date equal to the start, one in the future and one that cannot be
    // read all keep it closed.
    const Row rows[] = {
        {"2015-03-04 16:00:00", "2015-03-04 15:59:59", true},
        {"2015-03-04 15:00:00", "2015-03-04 05:00:00", false},
        {"2015-03-04 15:00:00", "2015-03-04 03:00:00", true},
        {"2015-03-04 03:59:59", "2015-03-03 16:00:00", false},
        {"2015-03-04 03:59:59", "2015-03-03 15:59:59", true},
        {"2015-03-04 04:00:00", "2015-03-04 03:59:59", true},
        {"2015-03-04 04:00:00", "2015-03-04 04:00:00", false},
        {"2015-03-01 01:00:00", "2015-02-28 15:59:59", true},
        {"2015-03-04 12:00:00", "2015-03-05 12:00:00", false},
        {"2015-03-04 12:00:00", "yesterday", false},
        {"2015-03-04 12:00:00", "2015-02-30 10:00:00", false},
        // The same stored text lies before the window in Tokyo (16:30) but after it in UTC (07:30).
        {"2015-03-04 16:30:00", "2015-03-04 10:00:00", true},
        {"2015-03-04 07:30:00", "2015-03-04 10:00:00", false, "UTC"},
    };
    for (const auto& row : rows) {
        // Zone, clock and stored date are all set for every row, because they would otherwise
        // carry over from the row before.
        fakes.deviceProfile().timeZone = row.zone;
        loop().setNow(epochOf(row.now, row.zone));
        defaults().setString("udPopupOpenDate", row.stored);
        EXPECT_EQ(TavrineCommon::isPopupOpen(), row.open)
            << row.now << " / " << row.stored << " " << row.zone;
    }
    // No stored date at all opens the window, unlike an unreadable one.
    defaults().removeObjectForKey("udPopupOpenDate");
    EXPECT_TRUE(TavrineCommon::isPopupOpen());
}

// Stepping back a day has to cross month and year ends and know leap years: 2016-03-01 leads to
// February 29, while 2015-03-01 leads to February 28. Text without the separators gives no start.
TEST_F(StartupRequestsTest, WindowStartBeforeFourIsTheDayBeforeBySixteen) {
    EXPECT_EQ(TavrineCommon::popupWindowStart("2015-03-01 03:00:00"), "2015-02-28 16:00:00");
    EXPECT_EQ(TavrineCommon::popupWindowStart("2016-01-01 00:00:00"), "2015-12-31 16:00:00");
    EXPECT_EQ(TavrineCommon::popupWindowStart("2016-03-01 00:00:00"), "2016-02-29 16:00:00");
    EXPECT_EQ(TavrineCommon::popupWindowStart("2015-03-04 23:59:59"), "2015-03-04 16:00:00");
    EXPECT_EQ(TavrineCommon::popupWindowStart("20150304120000"), std::nullopt);
}

TEST_F(StartupRequestsTest, PopupRequestGoesOutOnlyWhileTheWindowIsOpen) {
    TavrineCommon::postRequestPopup(kPf, "17");
    ASSERT_EQ(paths(), std::vector<std::string>{kPopupPath});
    const auto& sent = loader().lastRequest();
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_EQ(sent.bodyText(), "app_id=17");
    // The body looks like a form, yet no content type is set on the request itself.
    EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
    ASSERT_TRUE(sent.header("User-Agent"));
    EXPECT_TRUE(sent.header("User-Agent")->ends_with("AppId/17/")) << *sent.header("User-Agent");

    // Storing the current time closes the window, since now is never before the window's start.
    // The call then skips the popup request and sends the app start notice directly, without a
    // body.
    defaults().setString("udPopupOpenDate", TavrineCommon::getNowDate("1"));
    TavrineCommon::postRequestPopup(kPf, "17");
    EXPECT_EQ(pathsSince(1), std::vector<std::string>{kAppStartPath});
    EXPECT_EQ(loader().lastRequest().request.body, std::nullopt);
}

TEST_F(StartupRequestsTest, PopupAnswersKeepTheIdsAndAlwaysLeadToTheAppStartNotice) {
    struct Row {
        std::string body;
        bool popupOpen;
        std::optional<json> ids;
    };
    // Every row starts with these ids stored, so a row that expects them shows that its answer
    // left them alone, while std::nullopt shows that they were cleared. Text that is not JSON
    // clears them; undecodable bytes, a JSON array and a failed connection do not.
    const json earlier = json::array({9});
    const Row rows[] = {
        {R"({"status":"0","pop_up_id":[3,5]})", true, json::array({3, 5})},
        {R"({"status":1,"pop_up_id":[7]})", false, json::array({7})},
        {R"({"status":0})", true, std::nullopt},
        {"<html>Internal error</html>", false, std::nullopt},
        // UTF-8 with a NUL byte, which no JSON text holds: the ids are replaced by none.
        {std::string(R"({"status":"0","pop_up_id":[3]})") + '\0', false, std::nullopt},
        {"[1,2]", false, earlier},
        {kNotUtf8, false, earlier},
        {kFailure, false, earlier},
    };
    for (const auto& row : rows) {
        // This first round stores the earlier ids. No open date is stored in this test, so the
        // window stays open and the popup request really goes out each time.
        TavrineCommon::postRequestPopup(kPf, "17");
        answer(kPopupPath, R"({"status":"1","pop_up_id":[9]})");
        answer(kAppStartPath, "{}");
        posted.clear();
        // Taken after the seeding round, so that only the row's own two requests are compared
        // below.
        const auto mark = paths().size();

        TavrineCommon::postRequestPopup(kPf, "17");
        answerOrFail(kPopupPath, row.body);
        EXPECT_EQ(posted, row.popupOpen ? std::vector<std::string>{"PopupOpen"} : std::vector<std::string>{})
            << row.body;
        EXPECT_EQ(TavrineCommon::getPopupId(), row.ids) << row.body;
        EXPECT_EQ(pathsSince(mark), (std::vector<std::string>{kPopupPath, kAppStartPath})) << row.body;
        // Closes the notice, because answer() takes the oldest open request of a path and would
        // otherwise pick this one in the next row.
        answer(kAppStartPath, "{}");
    }
}

TEST_F(StartupRequestsTest, AppStartAnswersStoreFlagsAndStartTheTerminalRegistration) {
    enum class Record { None, WithGuestId, GuestIdUnset };
    struct Row {
        const char* body;
        Record record;
        const char* logFlag;
        const char* snsId;
        bool registers;
    };
    // Numbers are stored as text, so 1 becomes "1", and an sns_id of "0" leaves the stored "111"
    // in place. Registration needs a user record, though its guest id may be unset, and an answer
    // that arrived: an undecodable one still registers, a failed connection does not.
    const Row rows[] = {
        {R"({"log_flag":1,"sns_id":"123"})", Record::WithGuestId, "1", "123", true},
        {R"({"log_flag":"0","sns_id":"0"})", Record::WithGuestId, "0", "111", true},
        {R"({"sns_id":456})", Record::None, "old", "456", false},
        {"{}", Record::GuestIdUnset, "old", "111", true},
        {kNotUtf8, Record::WithGuestId, "old", "111", true},
        {kFailure, Record::WithGuestId, "old", "111", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        clearUserRecord();
        defaults().setString("udLogFlag", "old");
        defaults().setString("udSnsId", "111");
        if (row.record != Record::None)
            storeUserRecord(row.record == Record::WithGuestId);
        const auto mark = paths().size();
        TavrineCommon::getRequestAppStart(kPf, "17");
        answerOrFail(kAppStartPath, row.body);
        EXPECT_EQ(storedText("udLogFlag"), row.logFlag);
        EXPECT_EQ(storedText("udSnsId"), row.snsId);
        const auto sent = pathsSince(mark);
        // A registration shows as exactly one request after the notice.
        EXPECT_EQ(sent.size() == 2 && sent[1] == kTerminalPath, row.registers);
        // Status "0" ends the series, so no open registration reaches the next row.
        while (loader().findRequest(std::string(kPf) + kTerminalPath, true))
            answer(kTerminalPath, R"({"status":"0"})");
    }
}

TEST_F(StartupRequestsTest, TerminalRegistrationMakesFiveSendsThenAFreshSeriesMayFollow) {
    storeUserRecord(true);
    TavrineCommon::getRequestAppStart(kPf, "17");
    answer(kAppStartPath, "{}");
    ASSERT_EQ(countOf(kTerminalPath), 1u);
    EXPECT_EQ(loader().lastRequest().bodyText(),
              "terminal_key=" + DeviceIdUtil::getDeviceId() + "&app_id=17");

    // Every kind of failed send counts: a status other than "0", a network failure, an answer without a
    // status, an unreadable answer.
    for (const char* body : {R"({"status":"1"})", kFailure, R"({"result":"0"})", kNotUtf8, R"({"status":2})"})
        answerOrFail(kTerminalPath, body);
    // The send made by the app start answer plus four repeats: the fifth failure causes no sixth
    // send.
    EXPECT_EQ(countOf(kTerminalPath), 5u);
    EXPECT_EQ(loader().openCount(), 0u);

    // A new app start answer begins counting afresh, so five more failures bring the total to 5 +
    // 5 = 10.
    TavrineCommon::getRequestAppStart(kPf, "17");
    answer(kAppStartPath, "{}");
    for (int send = 0; send < 5; ++send)
        answer(kTerminalPath, R"({"status":"1"})");
    EXPECT_EQ(countOf(kTerminalPath), 10u);
    EXPECT_EQ(loader().openCount(), 0u);

    TavrineCommon::getRequestAppStart(kPf, "17");
    answer(kAppStartPath, "{}");
    // Success on the first send ends the series at once, which adds only one: 10 + 1 = 11.
    answer(kTerminalPath, R"({"status":"0"})");
    EXPECT_EQ(countOf(kTerminalPath), 11u);
    EXPECT_EQ(loader().openCount(), 0u);
}

TEST_F(StartupRequestsTest, OverlappingRegistrationSeriesCountTheirOwnSends) {
    storeUserRecord(true);
    TavrineCommon::getRequestAppStart(kPf, "17");
    TavrineCommon::getRequestAppStart(kPf, "17");
    answer(kAppStartPath, "{}");
    answer(kAppStartPath, "{}");
    while (loader().findRequest(std::string(kPf) + kTerminalPath, true))
        failRequest(kTerminalPath);
    // Two series of five sends each. A single limit shared by both would have stopped at five.
    EXPECT_EQ(countOf(kTerminalPath), 10u);
}

TEST_F(StartupRequestsTest, SessionCheckKeepsTheStatusesAndTellsTheLaunch) {
    using Status = std::optional<std::string>;
    struct Row {
        const char* callKind;
        const char* body;
        Status session;
        Status member;
        bool notifies;
    };
    // Kind "0" notifies whatever the outcome, and kind "1" never does. Readable text that is not
    // JSON clears both statuses, while undecodable bytes or a failed connection leave the values
    // that follow a reset, "0" and "1".
    const Row rows[] = {
        {"0", R"({"status":"0","member_status":"0"})", "0", "0", true},
        {"0", R"({"status":1,"member_status":1})", "1", "1", true},
        {"1", R"({"status":"1","member_status":"0"})", "1", "0", false},
        {"0", R"({"status":"0"})", "0", std::nullopt, true},
        {"0", "Service Unavailable", std::nullopt, std::nullopt, true},
        {"0", kNotUtf8, "0", "1", true},
        {"0", kFailure, "0", "1", true},
        {"1", kFailure, "0", "1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.callKind) + " " + row.body);
        // Without the reset, the rows that expect untouched statuses would see those of the row
        // before.
        platform::ProgramState::reset();
        posted.clear();
        TavrineCommon::postRequestSessionCheck(kPf, "17", row.callKind);
        EXPECT_EQ(loader().lastRequest().bodyText(), std::string("call_kind=") + row.callKind);
        answerOrFail(kSessionPath, row.body);
        EXPECT_EQ(TavrineCommon::getSessionCheckStatus(), row.session);
        EXPECT_EQ(TavrineCommon::getMemberStatus(), row.member);
        EXPECT_EQ(posted,
                  row.notifies ? std::vector<std::string>{"SessionCheck"} : std::vector<std::string>{});
        EXPECT_EQ(loader().openCount(), 0u);
    }
}

TEST_F(StartupRequestsTest, ALaunchSessionCheckWithoutAConnectionStillTellsTheLaunch) {
    fakes.services().urlLoader = nullptr;
    TavrineCommon::postRequestSessionCheck(kPf, "17", "1");
    EXPECT_TRUE(posted.empty());
    TavrineCommon::postRequestSessionCheck(kPf, "17", "0");
    // The loop has not run since the call, so the notification is posted within the call itself.
    EXPECT_EQ(posted, std::vector<std::string>{"SessionCheck"});
}

// Each answer is handled as the request that got it, and a follow-up goes to the base URL its own chain
// was sent with, however the requests overlap.
TEST_F(StartupRequestsTest, OverlappingRequestsKeepTheirOwnKindBufferAndBaseUrl) {
    // Pieces of four bytes split both bodies, so answers collected in one shared buffer would not
    // parse.
    loader().setChunkSize(4);
    TavrineCommon::postRequestPopup(kPf, "17");
    TavrineCommon::postRequestSessionCheck("http://other.example/", "17", "1");
    ASSERT_EQ(loader().requestCount(), 2u);
    // Index 1 is the session check, sent second but answered first, so handling answers in sending
    // order would mix up the two kinds.
    loader().respond(1, 200, R"({"status":"1","member_status":"0"})");
    loader().respond(0, 200, R"({"status":"0","pop_up_id":[4]})");
    fakes.runUntilIdle();

    EXPECT_EQ(TavrineCommon::getSessionCheckStatus(), "1");
    EXPECT_EQ(TavrineCommon::getMemberStatus(), "0");
    EXPECT_EQ(TavrineCommon::getPopupId(), json::array({4}));
    EXPECT_EQ(posted, std::vector<std::string>{"PopupOpen"});
    ASSERT_EQ(loader().requestCount(), 3u);
    // The notice follows the popup request's base URL, although the session check to the other
    // host was sent later.
    EXPECT_EQ(loader().lastRequest().request.url, std::string(kPf) + kAppStartPath);
    // The one still outstanding is the app start notice, which has had no answer.
    EXPECT_EQ(TavrineCommon::outstandingStartupRequests(), 1u);
}
