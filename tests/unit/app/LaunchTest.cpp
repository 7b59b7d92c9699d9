/*
 * Drives AppDelegate through fake platform services from launch to its returns from the
 * background, and checks what it sends, stores and shows. A test first prepares the stored state
 * (guest cookie, user record, first-run mark), then launches, and where the session check is
 * pending it supplies the answer. Request lists are cut by marks: a test notes the loader's
 * request count and later looks only at what came after it. The parameterized tests take their
 * cases from the tables that follow them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BuildSettings.h"
#include "app/AppDelegate.h"
#include "common/CustomAlert.h"
#include "common/TavrineCommon.h"
#include "net/CoreDataManager.h"
#include "net/DeviceIdUtil.h"
#include "net/WebAccessUtil.h"
#include "platform/ui/Window.h"
#include "title/AppVersionChecker.h"
#include "unit/title/StartupTestFixture.h"

using startup_test::StartupTestFixture;

namespace {

constexpr const char* kSessionPath = "ios_app/session_check";
constexpr const char* kPopupPath = "ios_app/pop_up_request";
constexpr const char* kAppStartPath = "ios_app/appStartingNotify?app_id=17";
constexpr const char* kVersionPath = "ios_app/appVersionCheck?app_id=17";
// The loading alert is recognized by this text alone, so it has to equal the message the app
// shows.
constexpr const char* kLoadingMessage = "データ取得中・・・";

// The last two both store a row in the user table; they differ in whether it carries a guest id.
enum class Record { None, WithGuestId, GuestIdUnset };

// Owns the delegate and the steps that the launch tests share. The constructor only attaches the
// delegate, so prepare() can still set up stored state before the launch reads it.
class LaunchFixture : public StartupTestFixture {
  protected:
    LaunchFixture() {
        pf = BuildSettings::kPlatformBaseUrl;
        delegate.attachToHost(host());
    }

    void prepare(bool guestCookie, Record record, bool firstRunMark) {
        if (record != Record::None)
            storeUserRecord(record == Record::WithGuestId);
        if (guestCookie)
            setGuestCookie();
        // Any stored value would mark an earlier run. This fixed old date also lets a test see
        // that the launch left it alone.
        if (firstRunMark)
            defaults().setString("udHasFirstRun", "20150101000000");
    }
    // The launch and the becoming-active that the platform sends right after it.
    void launchAndActivate(platform::LaunchOptions options = {}) {
        host().launch(std::move(options));
        // The snapshot is taken between the two events, so launchPaths holds what the launch
        // itself sent, without the requests that becoming active adds.
        launchPaths = startupPaths();
        host().becomeActive();
    }
    // Only the requests of the start-up (the download screen sends its own beside them).
    std::vector<std::string> startupPaths(std::size_t mark = 0) {
        // No test here expects the "terminalRegistRequest" path. Having it in the set means that
        // an unwanted one breaks the exact comparisons instead of being filtered out.
        static const std::set<std::string> startup = {kSessionPath, kPopupPath, kAppStartPath, kVersionPath,
                                                      "ios_app/terminalRegistRequest"};
        std::vector<std::string> result;
        // The mark is a count taken earlier from the loader; 0 takes in everything since the
        // start. Order and duplicates are kept, so a request sent twice fails a comparison.
        for (const auto& path : pathsSince(mark))
            if (startup.count(path))
                result.push_back(path);
        return result;
    }
    std::size_t count(const std::vector<std::string>& list, const std::string& item) {
        return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
    }
    bool loadingAlertShown() {
        // Looks through all alerts, because the loading alert need not be the latest one.
        return std::any_of(alerts().alerts().begin(), alerts().alerts().end(),
                           [](const auto& alert) { return alert.message == kLoadingMessage; });
    }
    std::size_t userRecordRows() {
        // A failed select counts as zero rows, just like an empty table.
        return CoreDataManager::getInstance("UserInfoModel")
            .selectWhere("UserInfo", std::nullopt)
            .value_or(std::vector<platform::RecordPtr>{})
            .size();
    }
    // Background, foreground and becoming active again.
    void returnFromBackground() {
        host().enterBackground();
        host().becomeActive();
    }

    AppDelegate delegate;
    std::vector<std::string> launchPaths;
};

// One stored state before the launch and what the launch must do with it. The two flags at the end
// are expectations, the three before them are input.
struct LaunchState {
    const char* name;
    bool guestCookie;
    Record record;
    bool firstRunMark;
    bool sessionCheck;  // else the download screen at once
    bool versionCheck;
};

class LaunchStateTest : public LaunchFixture, public ::testing::WithParamInterface<LaunchState> {};

}  // namespace

TEST_P(LaunchStateTest, LaunchChoosesTheSessionCheckOrTheDownloadScreen) {
    const auto& state = GetParam();
    prepare(state.guestCookie, state.record, state.firstRunMark);
    launchAndActivate();

    std::vector<std::string> atLaunch;
    if (state.sessionCheck)
        atLaunch.push_back(kSessionPath);
    if (state.versionCheck)
        atLaunch.push_back(kVersionPath);
    // Compares the whole list, so an additional request at launch fails as well as a missing one.
    EXPECT_EQ(launchPaths, atLaunch);
    EXPECT_EQ(loadingAlertShown(), state.sessionCheck);
    EXPECT_EQ(AppDelegate::sessionCheckPending(), state.sessionCheck);
    // The window and the download screen exist only when no session check is pending, since its
    // answer decides how the launch goes on.
    EXPECT_EQ(delegate.window() != nullptr, !state.sessionCheck);
    EXPECT_EQ(delegate.materialDLViewController() != nullptr, !state.sessionCheck);
    // A guest cookie without a record is a start cut short before its record was saved: the launch
    // makes the record from the cookies.
    EXPECT_EQ(userRecordRows(), state.guestCookie || state.record != Record::None ? 1u : 0u);

    const auto mark = storedText("udHasFirstRun");
    // Three outcomes: an existing mark stays as it was, a first run that sends the version check
    // writes the current time in 14 digits, and a launch into the session check without a mark
    // leaves it unset.
    if (state.firstRunMark) {
        EXPECT_EQ(mark, "20150101000000");
    } else if (state.versionCheck) {
        ASSERT_TRUE(mark);
        EXPECT_EQ(*mark, TavrineCommon::getNowDate("0"));
        EXPECT_EQ(mark->size(), 14u);
    } else {
        EXPECT_EQ(mark, std::nullopt);
    }

    // Becoming active sends the popup request unless the session check is pending; the events and
    // "TavrineViewActive" go out in any case.
    const auto afterActive = startupPaths();
    // For "FirstRun" the version check goes out at launch and one popup request on becoming
    // active. For "GuestCookie" only the session check goes out, and the popup request waits for
    // its answer.
    EXPECT_EQ(count(afterActive, kPopupPath), state.sessionCheck ? 0u : 1u);
    EXPECT_EQ(posted, std::vector<std::string>{"TavrineViewActive"});
    EXPECT_EQ(app.adConversion().events().size(), 1u);
    EXPECT_EQ(app.installAttribution().events().size(), 1u);
}

// A guest cookie or a record is each enough for the session check, even a record without a guest
// id. "FirstRun" and "LaterRun" differ only in the mark, which alone decides on the version check
// when neither is present.
INSTANTIATE_TEST_SUITE_P(
    Launch, LaunchStateTest,
    ::testing::Values(LaunchState{"FirstRun", false, Record::None, false, false, true},
                      LaunchState{"LaterRun", false, Record::None, true, false, false},
                      LaunchState{"GuestCookie", true, Record::None, false, true, false},
                      LaunchState{"RecordWithGuestId", false, Record::WithGuestId, true, true, false},
                      LaunchState{"RecordWithoutGuestId", false, Record::GuestIdUnset, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// An answer to the session check and whether the app must then forget its user. The body is passed
// as raw text, so unreadable bytes can be tried as well.
struct MemberStatus {
    const char* name;
    const char* body;  // nullptr: the session check fails
    bool withRecord;
    bool startsFresh;  // the app-start notice, the record row and the cookies deleted
};

class MemberStatusTest : public LaunchFixture, public ::testing::WithParamInterface<MemberStatus> {};

}  // namespace

TEST_P(MemberStatusTest, TheSessionAnswerDecidesWhatTheLaunchKeeps) {
    const auto& status = GetParam();
    if (status.withRecord)
        storeUserRecord(true);
    // The cookie is set in every case, so each one enters the session check, with or without a
    // stored record.
    setGuestCookie();
    launchAndActivate();
    ASSERT_TRUE(loadingAlertShown());
    // Taken before the answer, so the requests compared below are those the answer caused. The row
    // count is also read here: without a stored record the launch has already made one from the
    // cookies, so "BothZeroWithoutRecord" goes from 1 row to 0.
    const auto mark = loader().requestCount();
    const auto rowsBefore = userRecordRows();

    if (status.body)
        answer(kSessionPath, status.body);
    else
        failRequest(kSessionPath);

    // Exactly one request follows: the app-start notice when starting fresh, otherwise the popup
    // request that was held back while the check was pending.
    EXPECT_EQ(startupPaths(mark), std::vector<std::string>{status.startsFresh ? kAppStartPath : kPopupPath});
    EXPECT_EQ(userRecordRows(), status.startsFresh ? 0u : rowsBefore);
    EXPECT_EQ(cookies().cookies().empty(), status.startsFresh);
    EXPECT_FALSE(AppDelegate::sessionCheckPending());
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_NE(delegate.materialDLViewController(), nullptr);

    // The launch goes on once only: a further "SessionCheck" keeps the window and sends nothing.
    const auto* window = delegate.window();
    const auto afterLaunch = loader().requestCount();
    // Posts the notification by hand a second time. Acting on it again would replace the window
    // the player is using and repeat the start-up requests.
    fakes.notificationCenter().postNotification("SessionCheck");
    EXPECT_EQ(delegate.window(), window);
    EXPECT_TRUE(startupPaths(afterLaunch).empty());
}

// Starting fresh needs both values present and zero, as text or as number. One value that is not
// zero, missing keys, unreadable bytes and a failed request all keep the record and the cookies,
// so a network error does not cost players their data.
INSTANTIATE_TEST_SUITE_P(
    Launch, MemberStatusTest,
    ::testing::Values(MemberStatus{"BothZero", R"({"status":"0","member_status":"0"})", true, true},
                      MemberStatus{"BothZeroWithoutRecord", R"({"status":0,"member_status":0})", false, true},
                      MemberStatus{"Member", R"({"status":"0","member_status":"1"})", true, false},
                      MemberStatus{"NoSession", R"({"status":"1","member_status":"0"})", true, false},
                      MemberStatus{"WithoutKeys", "{}", true, false},
                      MemberStatus{"Unreadable", "\xff\xfe", true, false},
                      MemberStatus{"Failure", nullptr, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class LifeCycleTest : public LaunchFixture {
  protected:
    // With the first-run mark and neither cookie nor record, the launch sends no session check and
    // no version check, which leaves the popup request as its one start-up request. The badge of 4
    // is there so that clearing it can be seen.
    LifeCycleTest() {
        prepare(false, Record::None, true);
        host().setApplicationIconBadgeNumber(4);
        launchAndActivate();
    }
    std::size_t cancelAllCount() {
        const auto& calls = app.localNotificationCenter().calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "cancelAll"));
    }
};

}  // namespace

// Pins down the effects of one plain launch: tracking settings, the user agent, the shared
// objects, the cleared badge and cache, and the start-up requests. The fixture has already
// launched, so the test mostly reads what the fakes recorded.
TEST_F(LifeCycleTest, LaunchStartsTrackingRegistersTheAgentAndSendsThePopupRequest) {
    ASSERT_EQ(app.adConversion().configurations().size(), 1u);
    const auto& config = app.adConversion().configurations()[0];
    EXPECT_EQ(config.identifier, "IdentifierForAdvertising");
    EXPECT_TRUE(config.hashed);
    EXPECT_FALSE(config.all);
    ASSERT_EQ(app.adConversion().firstTrackings().size(), 1u);
    EXPECT_EQ(app.adConversion().firstTrackings()[0].accessCode, BuildSettings::kAdConversionAccessCode);
    EXPECT_EQ(app.adConversion().firstTrackings()[0].returnUrl,
              std::string(BuildSettings::kAdCookieServerBaseUrl) + "/app/getCookie.php?url=quarlo://");
    ASSERT_EQ(app.installAttribution().starts().size(), 1u);
    EXPECT_EQ(app.installAttribution().starts()[0].appToken, BuildSettings::kInstallAttributionAppToken);
    EXPECT_EQ(app.installAttribution().starts()[0].environment, "production");
    EXPECT_EQ(app.installAttribution().starts()[0].logLevel, 3);

    // The agent is the engine's default text with the app's own part for id 17 joined on,
    // registered as a default value.
    EXPECT_EQ(defaults().registeredDefault("UserAgent"),
              WebAccessUtil::getDefaultUserAgentString() + WebAccessUtil::getCustomUserAgentString("17"));
    EXPECT_EQ(delegate.appId(), "17");
    EXPECT_EQ(delegate.versionChecker(), &AppVersionChecker::sharedInstance());
    EXPECT_EQ(AppVersionChecker::sharedInstance().delegate(), &delegate);
    EXPECT_EQ(AppDelegate::sharedDelegate(), &delegate);

    EXPECT_EQ(startupPaths(), std::vector<std::string>{kPopupPath});
    EXPECT_EQ(cancelAllCount(), 1u);
    EXPECT_EQ(host().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(fakes.urlCache().clearCount(), 1u);
    EXPECT_TRUE(delegate.appActive());
    ASSERT_EQ(app.adConversion().events().size(), 1u);
    EXPECT_EQ(app.adConversion().events()[0].actionCode, "moliryjycczjbb28");
    ASSERT_EQ(app.installAttribution().events().size(), 1u);
    EXPECT_EQ(app.installAttribution().events()[0].eventToken,
              BuildSettings::kInstallAttributionActiveEventToken);
    EXPECT_EQ(app.installAttribution().events()[0].callbackParameters.at("VID"), DeviceIdUtil::getDeviceId());
    EXPECT_EQ(posted, std::vector<std::string>{"TavrineViewActive"});

    // The app-start notice is chained to the popup answer: it is missing from the list above and
    // appears once status "1" arrives.
    answer(kPopupPath, R"({"status":"1"})");
    EXPECT_EQ(startupPaths(), (std::vector<std::string>{kPopupPath, kAppStartPath}));
}

TEST_F(LifeCycleTest, AnInterruptionOnlyCancelsRemindersAndClearsTheBadge) {
    const auto mark = loader().requestCount();
    host().setApplicationIconBadgeNumber(2);
    // Resigning and becoming active without entering the background is a mere interruption. The
    // second "cancelAll" is its doing, the first came from the launch, while the notification and
    // event counts stay at 1.
    host().resignActive();
    host().becomeActive();
    EXPECT_EQ(cancelAllCount(), 2u);
    EXPECT_EQ(host().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(startupPaths(mark).empty());
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(app.adConversion().events().size(), 1u);
    // The cache was emptied at launch and is not due again.
    EXPECT_EQ(fakes.urlCache().clearCount(), 1u);
}

// Goes through three returns from the background in one run, so the counts add up: each return
// posts "TavrineViewActive" once, which with the launch makes 4 at the end. The mark is renewed
// before each return to separate the requests.
TEST_F(LifeCycleTest, ReturnsFromTheBackgroundSendByThePopupFlagAndWindow) {
    host().enterBackground();
    EXPECT_FALSE(delegate.appActive());
    auto mark = loader().requestCount();
    host().becomeActive();
    EXPECT_TRUE(delegate.appActive());
    EXPECT_EQ(startupPaths(mark), std::vector<std::string>{kPopupPath});
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(app.installAttribution().events().size(), 2u);

    // A popup sequence is showing: the app-start notice goes out directly.
    delegate.setPopupRequest(false);
    mark = loader().requestCount();
    returnFromBackground();
    EXPECT_EQ(startupPaths(mark), std::vector<std::string>{kAppStartPath});

    // A popup sequence was shown since the last boundary: the window is closed.
    delegate.setPopupRequest(true);
    // The popup flag is set again just before, so the stored opening date is what sends this
    // return straight to the app-start notice.
    defaults().setString("udPopupOpenDate", TavrineCommon::getNowDate("1"));
    mark = loader().requestCount();
    returnFromBackground();
    EXPECT_EQ(startupPaths(mark), std::vector<std::string>{kAppStartPath});
    EXPECT_EQ(posted.size(), 4u);
}

namespace {

// An address the app is opened with and the value "udAdId" must hold afterwards.
struct UrlSchemeRow {
    const char* name;
    const char* url;
    const char* adId;
};

class UrlSchemeTest : public LaunchFixture, public ::testing::WithParamInterface<UrlSchemeRow> {};

}  // namespace

TEST_P(UrlSchemeTest, AccdIsStoredWhenNotEmptyAndEveryUrlReachesAttribution) {
    // Starting from "before" separates an address that leaves the value alone from one that stores
    // an empty text.
    defaults().setString("udAdId", "before");
    host().launch({});
    EXPECT_TRUE(host().receiveOpenUrl(GetParam().url));
    EXPECT_EQ(storedText("udAdId"), GetParam().adId);
    EXPECT_EQ(app.installAttribution().openedUrls(), std::vector<std::string>{GetParam().url});
}

INSTANTIATE_TEST_SUITE_P(Launch, UrlSchemeTest,
                         ::testing::Values(UrlSchemeRow{"Accd", "quarlo://?accd=AD123", "AD123"},
                                           UrlSchemeRow{"EmptyAccd", "quarlo://?accd=", "before"},
                                           UrlSchemeRow{"AmongOthers", "quarlo://?x=1&accd=Z9&y=2", "Z9"},
                                           UrlSchemeRow{"NoQueryMark", "quarlo://open?accd=NO", "before"},
                                           UrlSchemeRow{"TwoEquals", "quarlo://?accd=a=b", "before"},
                                           UrlSchemeRow{"Bare", "quarlo://", "before"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchFixture, AnAddressThatLaunchesTheAppIsHandledLikeAnyOpening) {
    platform::LaunchOptions options;
    options.url = "quarlo://?accd=FROMLAUNCH";
    host().launch(options);
    EXPECT_EQ(storedText("udAdId"), "FROMLAUNCH");
    // The exact list also shows that the address is handed on once, not once for the launch and
    // again for the opening.
    EXPECT_EQ(app.installAttribution().openedUrls(), std::vector<std::string>{"quarlo://?accd=FROMLAUNCH"});
}

namespace {

class PushRegistrationTest : public LaunchFixture, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// Below 8.0 the registration is direct; from 8.0 on it waits for the user-notification settings.
TEST_P(PushRegistrationTest, RegistrationFollowsTheSystemVersion) {
    // A comparison of text, which holds for major versions of one digit: "7.1" sorts before "8"
    // and "8.0" after it, but "10.0" would sort before it too. A case from 10 on would need a
    // comparison of numbers.
    const bool direct = std::string(GetParam()) < "8";
    fakes.deviceProfile().systemVersion = GetParam();
    host().launch({});
    // Checked before the loop runs. From 8.0 on, registration depends on the settings answer,
    // which has not been delivered yet, so it must still be false here.
    EXPECT_EQ(host().isRegisteredForRemoteNotifications(), direct);
    fakes.runUntilIdle();
    EXPECT_EQ(host().registeredNotificationTypes(), 7);
    // The length is given because a token is raw bytes, not text. The five bytes are stored as
    // hexadecimal in groups of four bytes joined by a hyphen: 12 34 56 78 and 9a become
    // "12345678-9a".
    host().deliverDeviceToken(std::string("\x12\x34\x56\x78\x9a", 5));
    fakes.runUntilIdle();
    EXPECT_EQ(storedText("latestDeviceToken"), "12345678-9a");
}

INSTANTIATE_TEST_SUITE_P(Launch, PushRegistrationTest, ::testing::Values("7.1", "8.0", "8.1"));

TEST_F(LaunchFixture, TheLaunchPushShowsEveryAlertTextAndPassesOverTheRest) {
    platform::LaunchOptions options;
    // Two of the four entries hold an alert text, "aps" and "x". The number under "n" is not an
    // object and the alert under "other" is not a text, so both are passed over without stopping
    // the walk.
    options.remoteNotification = platform::NotificationPayload::parse(
        R"({"aps":{"alert":"Welcome","badge":2},"n":3,"other":{"alert":5},"x":{"alert":"Second"}})");
    host().launch(options);
    ASSERT_EQ(alerts().alerts().size(), 2u);
    EXPECT_EQ(alerts().alerts()[0].message, "Welcome");
    EXPECT_EQ(alerts().alerts()[0].title, "クオルロ");
    EXPECT_EQ(alerts().alerts()[0].buttons, std::vector<std::string>{"閉じる"});
    EXPECT_EQ(alerts().alerts()[1].message, "Second");
    // With several alerts the delegate keeps the id of the last one shown. The badge of 2 in the
    // payload is not put on the icon.
    EXPECT_EQ(delegate.alert(), alerts().alerts()[1].id);
    EXPECT_EQ(host().applicationIconBadgeNumber(), 0);
}

// Nothing is prepared, so this is a first run and the launch sends the version check. Its answer
// leads to the browser page here, and no alert may appear beside it.
TEST_F(LaunchFixture, TheFirstRunCheckMayOpenTheBrowserAtTheAdCookiePage) {
    host().launch({});
    answer(kVersionPath, R"({"version":"1.0","browser_version":"1.1"})");
    ASSERT_EQ(host().openedUrls().size(), 1u);
    EXPECT_EQ(host().openedUrls()[0].url, AppDelegate::adCookieReturnUrl());
    EXPECT_TRUE(alerts().alerts().empty());
}

TEST_F(LaunchFixture, HidingTheLoadingAlertDismissesThatAlertOnly) {
    // Hiding before anything was shown must do nothing.
    delegate.hideDataLoadingView();
    EXPECT_TRUE(alerts().alerts().empty());

    delegate.showDataLoadingView();
    ASSERT_TRUE(loadingAlertShown());
    delegate.hideDataLoadingView();
    EXPECT_TRUE(alerts().alerts().empty());
    EXPECT_EQ(delegate.dataLoadingView(), nullptr);

    delegate.showDataLoadingView();
    // A second alert comes up while the loading alert is the one the delegate remembers. Hiding
    // must go by that alert and not by whichever is on top, or the player would lose the later
    // notice.
    CustomAlert::showAlertMessage("", "later notice");
    delegate.hideDataLoadingView();
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts()[0].message, "later notice");
    CustomAlert::closeAlert();
    EXPECT_TRUE(alerts().alerts().empty());
}
