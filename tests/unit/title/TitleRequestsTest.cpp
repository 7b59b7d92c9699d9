/*
 * Drives the title screen's buttons and answers the requests they cause on the fake loader, then
 * checks alerts, request counts, stored values and the game screen. A tapped button first sends
 * the maintenance check; once that lets it pass, the pending process goes on to the recovery
 * check, a question, the game start or the hand-over in transfer mode. The order of calls matters,
 * because answering a path with no open request fails the test. A flow counts as outstanding until
 * it ends or an alert waits for the player, and taps made in between are ignored.
 */
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "common/CustomAlert.h"
#include "common/TavrineCommon.h"
#include "net/DeviceIdUtil.h"
#include "platform/ui/Button.h"
#include "unit/title/TitleScreenFixture.h"

namespace title_test {
namespace {

constexpr const char* kGameStarting = "ゲーム開始中・・・";
constexpr const char* kRecovering = "データ復旧中・・・";
constexpr const char* kNetworkError = "通信エラーが発生しました。\n電波の良い場所で再度お試しください。";
constexpr const char* kRecoveryQuestion = "データを復旧します。\nよろしいですか？";
constexpr const char* kRetryRecovery = "エラーが発生しました。\n再度、復旧処理を行いますか？";
constexpr const char* kRestored = "データが正常に復旧しました";
constexpr const char* kNothingToRecover = "復旧するデータはありませんでした。";
constexpr const char* kDataInitialize = "データが初期化されます。\n本当によろしいですか？";
constexpr const char* kNoMaintenance = R"({"status":"0"})";
// Neither byte can occur in UTF-8, so this is a body that arrives but cannot be parsed, as
// distinct from a request that fails.
constexpr const char* kUnreadable = "\xff\xfe";

// The prefix leaves a bracket open and the player id closes it. The id comes from the recovery
// check's answer, "4711" in kHasData.
std::string recoveryPrompt(const std::string& snsId) {
    return std::string(CustomAlert::kRecoveryPromptPrefix) + snsId + ")";
}

class TitleRequestsTest : public TitleScreenFixture {
  protected:
    // Answers the open request of the path, or fails it when there is no body.
    void settle(const std::string& path, const std::optional<std::string>& body) {
        // The test is for presence, not content: an empty string is still delivered as a 200
        // answer with an empty body.
        if (body)
            answer(path, *body);
        else
            failRequest(path);
    }
    // Needs a title with no flow outstanding, or the tap sends nothing and answer() finds no open
    // request. Where it ends depends on the recovery check: no data leads to the game start
    // request, found data to the prompt, and a failed check to a new recovery check.
    void startGame() {
        screen->tapNextButton();
        answer(kMaintenance, kNoMaintenance);
    }
    // The recovery button through its question to the recovery request.
    void startRecovery() {
        screen->tapRecoveryButton();
        answer(kMaintenance, kNoMaintenance);
        // A failed ASSERT leaves just this helper, not the test that called it, so later failures
        // in the same test may be mere consequences.
        ASSERT_EQ(frontMessage(), kRecoveryQuestion);
        alerts().tapFrontButton(0);
        // Lets the work queued by the tap run, so that the recovery request is open when the
        // caller wants to answer it.
        fakes.runUntilIdle();
    }
    // The intro's check fails, so no answer is stored when the start button runs.
    void showButtonsAfterAFailedCheck() {
        // The intro is not played through to the buttons. That is enough because startGame() calls
        // the screen's tap method directly instead of touching the view through the window.
        showTitle();
        failRequest(kRecoveryCheck);
        ASSERT_EQ(frontMessage(), kNetworkError);
        // Closes the error alert, which would otherwise still be counted among the shown alerts in
        // the tests that follow up from here.
        alerts().tapFrontButton(0);
    }
};

// ---- maintenance check -------------------------------------------------------------------------------

struct MaintenanceCase {
    const char* name;
    std::optional<std::string> body;
    // None: no notice, the tapped button's process runs.
    std::optional<std::string> notice;
};

// In the first row the raw literal keeps both backslashes, so the decoded JSON message holds a
// backslash and an "n", and the notice must show a real line break in their place. Status "1" is
// enough for a notice, even with an empty text, while a message beside status "0" is ignored. A
// failed or unreadable check does not block the player.
const MaintenanceCase kMaintenanceCases[] = {
    {"UnderMaintenanceWithTwoLines", R"({"status":"1","message":"本日は\\nお休みです"})",
     "本日は\nお休みです"},
    {"UnderMaintenanceWithoutMessage", R"({"status":"1"})", ""},
    {"NoMaintenance", R"({"status":"0","message":"x"})", std::nullopt},
    {"NoStatus", "{}", std::nullopt},
    {"Unreadable", kUnreadable, std::nullopt},
    {"Failure", std::nullopt, std::nullopt},
};

class TitleMaintenanceTest : public TitleRequestsTest,
                             public ::testing::WithParamInterface<MaintenanceCase> {};

// The recovery button suits both outcomes: its process opens with a question instead of a request,
// so either way exactly one alert is up and the flow is no longer outstanding.
TEST_P(TitleMaintenanceTest, NoticeStopsTheFlowAnythingElseRunsThePendingProcess) {
    const MaintenanceCase& c = GetParam();
    showButtons();
    screen->tapRecoveryButton();
    EXPECT_EQ(AppTopViewController::pendingTitleButton(), AppTopViewController::PendingRecovery);
    settle(kMaintenance, c.body);
    ASSERT_EQ(shownAlerts().size(), 1u);
    if (c.notice) {
        EXPECT_EQ(shownAlerts().back().title, "メンテナンスのお知らせ");
        EXPECT_EQ(frontMessage(), *c.notice);
        EXPECT_EQ(shownAlerts().back().buttons, std::vector<std::string>{"OK"});
    } else {
        EXPECT_EQ(frontMessage(), kRecoveryQuestion);
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        EXPECT_EQ(shownAlerts().back().buttons, (std::vector<std::string>{"YES", "NO"}));
    }
    EXPECT_FALSE(screen->isFlowOutstanding());
}

INSTANTIATE_TEST_SUITE_P(Answers, TitleMaintenanceTest, ::testing::ValuesIn(kMaintenanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- recovery check -----------------------------------------------------------------------------------

class TitleIntroCheckTest : public TitleRequestsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TitleIntroCheckTest, AnInconclusiveCheckFromTheIntroIsSentSevenTimes) {
    showTitle();
    // Each answer runs the loop until idle, which gives the screen time to send the check again.
    // The loop ends when no new request follows, so it relies on the screen limiting its repeats.
    while (openCount(kRecoveryCheck) > 0)
        answer(kRecoveryCheck, GetParam());
    EXPECT_EQ(sentCount(kRecoveryCheck), 7u);
    EXPECT_TRUE(screen->isNoteTouch());
    EXPECT_EQ(sentCount(kGameStart), 0u);
    EXPECT_TRUE(shownAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, TitleIntroCheckTest, ::testing::Values(kInconclusive, kUnreadable));

// One answer that is given to every repeat of the check, and whether the game start request
// follows after the last of them.
struct StartCheckCase {
    const char* name;
    const char* body;
    bool gameStartSent;
};

const StartCheckCase kStartChecks[] = {
    {"InconclusiveEndsInTheGameStart", kInconclusive, true},
    {"UnreadableEndsSilently", kUnreadable, false},
};

class TitleStartCheckTest : public TitleRequestsTest, public ::testing::WithParamInterface<StartCheckCase> {};

TEST_P(TitleStartCheckTest, TheStartButtonSendsTheOpenCheckSixTimes) {
    showButtonsAfterAFailedCheck();
    // The loader keeps answered and failed requests in its list, so the intro's failed check has
    // to be subtracted to count those of the start button.
    const std::size_t before = sentCount(kRecoveryCheck);
    startGame();
    // The counter already stands at 1 with the first request still open. The start button's total
    // is six, one fewer than the intro's seven.
    EXPECT_EQ(screen->recoveryConfirmRequestCount(), 1);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kGameStarting});
    while (openCount(kRecoveryCheck) > 0)
        answer(kRecoveryCheck, GetParam().body);
    EXPECT_EQ(sentCount(kRecoveryCheck) - before, 6u);
    EXPECT_EQ(sentCount(kGameStart), GetParam().gameStartSent ? 1u : 0u);
    EXPECT_TRUE(shownAlerts().empty());
    // After inconclusive answers the game start request is still open, so the flow is too. After
    // unreadable ones it has ended without an alert, and the buttons are free again.
    EXPECT_EQ(screen->isFlowOutstanding(), GetParam().gameStartSent);
}

INSTANTIATE_TEST_SUITE_P(Answers, TitleStartCheckTest, ::testing::ValuesIn(kStartChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleRequestsTest, DataFoundAfterTheStartButtonClosesTheStartingAlertForThePrompt) {
    showButtonsAfterAFailedCheck();
    startGame();
    answer(kRecoveryCheck, kHasData);
    // A single alert proves that the starting alert was closed and not merely covered by the
    // prompt.
    ASSERT_EQ(shownAlerts().size(), 1u);
    EXPECT_EQ(frontMessage(), recoveryPrompt("4711"));
    EXPECT_TRUE(shownAlerts().back().messageLeftAligned);
    EXPECT_EQ(shownAlerts().back().buttons, (std::vector<std::string>{"初めからスタート", "データ復旧"}));
    EXPECT_EQ(sentCount(kGameStart), 0u);
}

TEST_F(TitleRequestsTest, AFailedCheckAfterTheStartButtonShowsTheNetworkError) {
    showButtonsAfterAFailedCheck();
    startGame();
    failRequest(kRecoveryCheck);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kNetworkError});
    EXPECT_EQ(shownAlerts().back().title, "通信エラー");
    EXPECT_EQ(sentCount(kGameStart), 0u);
}

// Every answer of the check closes the current callback alert, whoever showed it; the update offer is a
// plain alert and stays.
TEST_F(TitleRequestsTest, EachIntroCheckAnswerClosesTheCurrentAlert) {
    showTitle();
    // The update offer goes up first and has to survive the three rounds below. The 17 in the path
    // is the app id that showTitle() sets.
    answer("ios_app/appVersionCheck?app_id=17", R"({"version":"9.0","update_type":"1"})");
    ASSERT_EQ(shownAlerts().size(), 1u);
    for (const char* body : {kInconclusive, kUnreadable, kNoData}) {
        // Puts up a new callback alert for each round, since the answer before it has closed the
        // last one.
        CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", "notice", {}, "OK");
        answer(kRecoveryCheck, body);
        ASSERT_EQ(shownAlerts().size(), 1u) << body;
        EXPECT_EQ(shownAlerts().back().title, "アップデートがあります");
    }
    // One request from the intro and one repeat each after the inconclusive and the unreadable
    // answer make three; kNoData settles the check, so no fourth follows.
    EXPECT_EQ(sentCount(kRecoveryCheck), 3u);
    EXPECT_TRUE(screen->isNoteTouch());
}

// ---- recovery prompt ----------------------------------------------------------------------------------

TEST_F(TitleRequestsTest, ThePromptLeadsToRecoveryOrThroughTheQuestionToTheGameStart) {
    // The intro's check has already stored its answer, so startGame() reaches the prompt without
    // sending another check. The three rounds below reuse that answer: declining the question,
    // accepting it, and choosing recovery.
    showButtons(kHasData);
    startGame();
    ASSERT_EQ(frontMessage(), recoveryPrompt("4711"));
    alerts().tapFrontButton(0);
    ASSERT_EQ(frontMessage(), kDataInitialize);
    EXPECT_EQ(shownAlerts().back().buttons, (std::vector<std::string>{"YES", "NO"}));
    // NO returns to the title: no alert stays and neither request is sent, and the startGame()
    // below shows that the buttons work again.
    alerts().tapFrontButton(1);
    fakes.runUntilIdle();
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(sentCount(kGameStart) + sentCount(kRecovery), 0u);

    startGame();
    // The first tap picks the new start in the prompt, the second says YES to the data being
    // initialized.
    alerts().tapFrontButton(0);
    alerts().tapFrontButton(0);
    fakes.runUntilIdle();
    EXPECT_EQ(sentCount(kGameStart), 1u);

    // The open game start has to end before the next round, because taps are ignored while it is
    // outstanding. Its failure raises the network error, which the next line closes.
    failRequest(kGameStart);
    alerts().tapFrontButton(0);
    startGame();
    // Button 1 of the prompt goes straight to the recovery request, without the question that the
    // recovery button asks first.
    alerts().tapFrontButton(1);
    fakes.runUntilIdle();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kRecovering});
    EXPECT_EQ(sentCount(kRecovery), 1u);
}

// ---- game start ---------------------------------------------------------------------------------------

struct GameStartCase {
    const char* name;
    std::optional<std::string> body;
    bool started;
    std::optional<std::string> snsId;  // "udSnsId" afterwards; it was "old" before
};

// A start needs status "0" and a callback that is not empty. The player id is touched just in that
// case: "EmptyCallback" brings "777" yet leaves "old", while an accepted answer without an id
// removes the stored one.
const GameStartCase kGameStarts[] = {
    {"Started", R"({"status":"0","call_back":"http://site.example/cb","sns_id":"777"})", true, "777"},
    {"StartedWithoutPlayerId", R"({"status":"0","call_back":"http://site.example/cb"})", true, std::nullopt},
    {"EmptyCallback", R"({"status":"0","call_back":"","sns_id":"777"})", false, "old"},
    {"OtherStatus", R"({"status":"1","call_back":"http://site.example/cb"})", false, "old"},
    {"EmptyBody", "", false, "old"},
    {"Unreadable", kUnreadable, false, "old"},
    {"Failure", std::nullopt, false, "old"},
};

class TitleGameStartTest : public TitleRequestsTest, public ::testing::WithParamInterface<GameStartCase> {};

TEST_P(TitleGameStartTest, SuccessStoresTheSessionAndHandsOverElseTheNetworkError) {
    const GameStartCase& c = GetParam();
    // A value set beforehand lets the checks tell an id that was left alone ("old") from one that
    // was removed (none).
    defaults().setString("udSnsId", "old");
    showButtons();
    startGame();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kGameStarting});
    settle(kGameStart, c.body);

    EXPECT_EQ(defaults().stringForKey("udSnsId"), c.snsId);
    // A refused start must leave nothing half done: no install date, no conversion event, no
    // callback URL and no game screen.
    if (!c.started) {
        EXPECT_EQ(alertMessages(), std::vector<std::string>{kNetworkError});
        EXPECT_EQ(gameScreen(), nullptr);
        EXPECT_FALSE(defaults().stringForKey("udInstallDate").has_value());
        EXPECT_TRUE(app.adConversion().events().empty());
        EXPECT_TRUE(app.installAttribution().events().empty());
        EXPECT_EQ(TavrineCookieManager::sharedManager().getcallBackUrl(), "");
        return;
    }
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(defaults().stringForKey("udInstallDate"), TavrineCommon::getNowDate("1"));
    EXPECT_EQ(screen->callbackURL(), "http://site.example/cb");
    EXPECT_EQ(TavrineCookieManager::sharedManager().getcallBackUrl(), "http://site.example/cb");
    ASSERT_EQ(app.adConversion().events().size(), 1u);
    EXPECT_EQ(app.adConversion().events()[0].accessCode, BuildSettings::kAdConversionAccessCode);
    EXPECT_EQ(app.adConversion().events()[0].actionCode, "qguvpsajyanpnc00");
    ASSERT_EQ(app.installAttribution().events().size(), 1u);
    EXPECT_EQ(app.installAttribution().events()[0].eventToken.size(), 6u);
    EXPECT_EQ(app.installAttribution().events()[0].callbackParameters,
              (std::map<std::string, std::string>{{"VID", DeviceIdUtil::getDeviceId()}}));
    TavrineViewController* game = gameScreen();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->loadOption(), 0);
    EXPECT_FALSE(game->cookieDict().has_value());
    EXPECT_FALSE(game->transfer());
    EXPECT_TRUE(game->bgmPlaying());
    // The three values given to the title screen in showTitle() have to reach the game screen
    // unchanged.
    EXPECT_EQ(game->appId(), "17");
    EXPECT_EQ(game->tvxPfUrl(), kPf);
    EXPECT_EQ(game->siteUrl(), kSite);
}

INSTANTIATE_TEST_SUITE_P(Answers, TitleGameStartTest, ::testing::ValuesIn(kGameStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleRequestsTest, AStartWithAnExistingRecordKeepsTheRecordButStoresThePlayer) {
    showButtons(kNoData);
    // Stored after the buttons are up, because showButtons() walks the path of a player without
    // cookie or record, on which the movie plays. The record holds the callback ending in /top, so
    // the /new of the answer shows whether it was overwritten.
    storeUserRecord(true);
    startGame();
    answer(kGameStart, R"({"status":"0","call_back":"http://site.example/new","sns_id":"9"})");
    EXPECT_EQ(TavrineCookieManager::sharedManager().getcallBackUrl(), "http://site.example/top");
    EXPECT_EQ(defaults().stringForKey("udSnsId"), "9");
    EXPECT_TRUE(defaults().stringForKey("udInstallDate").has_value());
    EXPECT_NE(gameScreen(), nullptr);
}

// ---- recovery -----------------------------------------------------------------------------------------

struct RecoveryCase {
    const char* name;
    std::optional<std::string> body;
    const char* message;
    bool restored;
    std::optional<std::string> snsId;  // "udSnsId" afterwards; it was "old" before
};

// Unlike the game start, any readable answer updates the player id, even one with an error status
// ("5"), and removes it when the answer has none. Success takes status "0", recovery status "1"
// and a callback; without the callback the player is asked to retry although the id "888" is
// already stored. Unreadable and failed answers leave "old" in place.
const RecoveryCase kRecoveries[] = {
    {"Restored",
     R"({"status":"0","recovery_status":"1","call_back":"http://site.example/cb","sns_id":"888"})", kRestored,
     true, "888"},
    {"RestoredWithoutCallback", R"({"status":"0","recovery_status":"1","sns_id":"888"})", kRetryRecovery,
     false, "888"},
    {"WithoutPlayerId", R"({"status":"0","recovery_status":"1"})", kRetryRecovery, false, std::nullopt},
    {"NothingToRecover", R"({"status":"0","recovery_status":"0","sns_id":"888"})", kNothingToRecover, false,
     "888"},
    {"ErrorStatus", R"({"status":"1","sns_id":"5"})", kRetryRecovery, false, "5"},
    {"Unreadable", kUnreadable, kRetryRecovery, false, "old"},
    {"Failure", std::nullopt, kNetworkError, false, "old"},
};

class TitleRecoveryTest : public TitleRequestsTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(TitleRecoveryTest, EachAnswerEndsInItsAlert) {
    const RecoveryCase& c = GetParam();
    defaults().setString("udSnsId", "old");
    showButtons(kHasData);
    startRecovery();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kRecovering});
    settle(kRecovery, c.body);

    EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
    EXPECT_EQ(defaults().stringForKey("udSnsId"), c.snsId);
    // Recovery does not write the install date, not even when the data was restored; the game
    // start does.
    EXPECT_FALSE(defaults().stringForKey("udInstallDate").has_value());
    EXPECT_FALSE(screen->isFlowOutstanding());
    if (!c.restored) {
        EXPECT_EQ(gameScreen(), nullptr);
        EXPECT_TRUE(app.adConversion().events().empty());
        return;
    }
    // The game screen is already presented while the message about the restored data is still up,
    // as the alert check above has just seen it.
    ASSERT_NE(gameScreen(), nullptr);
    EXPECT_EQ(gameScreen()->loadOption(), 0);
    EXPECT_TRUE(gameScreen()->bgmPlaying());
    EXPECT_EQ(TavrineCookieManager::sharedManager().getcallBackUrl(), "http://site.example/cb");
    EXPECT_EQ(app.adConversion().events().size(), 1u);
    EXPECT_EQ(app.installAttribution().events().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, TitleRecoveryTest, ::testing::ValuesIn(kRecoveries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleRequestsTest, RetryingTheRecoverySendsItAgainAndNoLeavesTheTitle) {
    showButtons(kHasData);
    startRecovery();
    answer(kRecovery, R"({"status":"1"})");
    // YES repeats the recovery request directly: no maintenance answer is needed between this tap
    // and the second request.
    alerts().tapFrontButton(0);
    fakes.runUntilIdle();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kRecovering});
    EXPECT_EQ(sentCount(kRecovery), 2u);
    answer(kRecovery, R"({"status":"1"})");
    alerts().tapFrontButton(1);
    fakes.runUntilIdle();
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(sentCount(kRecovery), 2u);
}

// ---- transfer and the flow mend -----------------------------------------------------------------------

TEST_F(TitleRequestsTest, TheTransferButtonHandsOverInTransferMode) {
    showButtons();
    // Taps through the window instead of calling the screen, which also proves that the button is
    // visible to touches and wired to its action.
    EXPECT_TRUE(window->tapView(*screen->transferButton()).delivered());
    answer(kMaintenance, kNoMaintenance);
    TavrineViewController* game = gameScreen();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->loadOption(), 0);
    EXPECT_TRUE(game->transfer());
    EXPECT_TRUE(game->bgmPlaying());
    EXPECT_FALSE(game->cookieDict().has_value());
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(sentCount(kGameStart), 0u);
}

TEST_F(TitleRequestsTest, QuickSecondTapsStartNoSecondFlow) {
    showButtons();
    EXPECT_TRUE(window->tapView(*screen->nextButton()).delivered());
    EXPECT_TRUE(window->tapView(*screen->nextButton()).delivered());
    // A different button is ignored as well. Had it been accepted, the pending button would have
    // changed and the answer below would open the transfer instead of the game start.
    screen->tapTransferButton();
    EXPECT_EQ(sentCount(kMaintenance), 1u);
    EXPECT_EQ(AppTopViewController::pendingTitleButton(), AppTopViewController::PendingNext);
    answer(kMaintenance, kNoMaintenance);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kGameStarting});
    EXPECT_EQ(sentCount(kGameStart), 1u);

    // Once the flow has come back to the player, a tap starts the next one.
    failRequest(kGameStart);
    alerts().tapFrontButton(0);
    screen->tapTransferButton();
    screen->tapTransferButton();
    // One check from the first flow and one from this one; the second of the two transfer taps
    // added none.
    EXPECT_EQ(sentCount(kMaintenance), 2u);
    answer(kMaintenance, kNoMaintenance);
    ASSERT_NE(gameScreen(), nullptr);
    EXPECT_TRUE(gameScreen()->transfer());
}

TEST_F(TitleRequestsTest, AlertButtonsStartNoFlowWhileAnotherIsOutstanding) {
    showButtons(kHasData);
    screen->tapRecoveryButton();
    answer(kMaintenance, kNoMaintenance);
    ASSERT_EQ(frontMessage(), kRecoveryQuestion);
    screen->tapNextButton();  // the button gets through while the question waits
    alerts().tapFrontButton(0);
    fakes.runUntilIdle();
    // YES is tapped while the next button's maintenance check is still open, so the recovery must
    // not start beside it. The two checks counted below belong to the recovery button and the next
    // button.
    EXPECT_EQ(sentCount(kRecovery), 0u);
    EXPECT_EQ(sentCount(kMaintenance), 2u);
}

}  // namespace
}  // namespace title_test
