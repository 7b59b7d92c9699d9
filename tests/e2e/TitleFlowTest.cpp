// The title screen's start button against a server in maintenance and one that holds data to recover.

#include "e2e/support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

class TitleFlowTest : public E2eTest {
  protected:
    json frontAlert() {
        const json alerts = driver().command("alerts").value("alerts", json::array());
        return alerts.empty() ? json(nullptr) : alerts.back();
    }
    // A fresh phone taps the start button while the game start is answered by the fault switch's mode.
    void startGameAgainstFault(const std::string& mode, const std::vector<std::string>& driverArguments) {
        startServer();
        ASSERT_TRUE(server().setFault("ios_app/gameStartRequest", mode));
        startDriver(driverArguments);
        reachTitleButtons();
        EXPECT_EQ(Answers::frontScreen(tapStart()), "AppTopViewController");
        EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 1);
    }
    void expectNetworkErrorAlert() {
        const json failure = frontAlert();
        EXPECT_EQ(failure.value("title", ""), "通信エラー") << failure.dump();
        EXPECT_EQ(failure.value("buttons", json::array()), json::array({"OK"}));
    }
};

TEST_F(TitleFlowTest, MaintenanceShowsTheNoticeAndStartsNothing) {
    startServer({"--maintenance"});
    startDriver();
    reachTitleButtons();
    EXPECT_EQ(Answers::frontScreen(tapStart()), "AppTopViewController");
    const json notice = frontAlert();
    EXPECT_EQ(notice.value("title", ""), "メンテナンスのお知らせ") << notice.dump();
    EXPECT_NE(notice.value("message", "").find('\n'), std::string::npos)
        << "the answer's \\n becomes a line break";
    EXPECT_EQ(notice.value("buttons", json::array()), json::array({"OK"}));
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    EXPECT_EQ(countRequests("/ios_app/maintenance_check"), 1);
    EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 0);
}

class RecoveryTest : public TitleFlowTest {
  protected:
    // From a fresh phone with data on the server to the recovery prompt; the player id it names.
    std::string reachRecoveryPrompt(const std::vector<std::string>& serverArguments = {"--recovery-data"}) {
        startServer(serverArguments);
        startDriver();
        reachTitleButtons();
        const json title = driver().command("tree");
        EXPECT_EQ(Answers::view(title, "AppTopViewController", "recoveryButton").value("alpha", 0.0), 1.0)
            << "with data to recover the recovery button shows";
        EXPECT_EQ(Answers::frontScreen(tapStart()), "AppTopViewController");
        const json prompt = frontAlert();
        EXPECT_EQ(prompt.value("buttons", json::array()), json::array({"初めからスタート", "データ復旧"}))
            << prompt.dump();
        const std::string message = prompt.value("message", "");
        const auto id = message.rfind("(ID:");
        if (id == std::string::npos || message.back() != ')')
            return "";
        return message.substr(id + 4, message.size() - id - 5);
    }
};

TEST_F(RecoveryTest, RecoverRestoresThePlayerAndPresentsTheGameScreen) {
    const std::string player = reachRecoveryPrompt();
    EXPECT_EQ(player.size(), 8u);
    ASSERT_TRUE(driver().command("alert-tap 1").value("ok", false));
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "TavrineViewController");
    const json restored = frontAlert();
    EXPECT_EQ(restored.value("message", ""), "データが正常に復旧しました") << restored.dump();
    const json events = driver().command("events");
    EXPECT_EQ(Answers::events(events, "alert", "message", "データ復旧中・・・").size(), 2u)
        << "shown, then closed";
    quitDriver();
    EXPECT_EQ(countRequests("/ios_app/recovery_request"), 1);
    EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 0);
    EXPECT_EQ(userDefaults().value("udSnsId", ""), player);
    EXPECT_FALSE(userDefaults().contains("udInstallDate")) << "a recovery is no install";
}

// A recovery-check answer without a player id still names one in the prompt: the platform's text for
// the absent id.
TEST_F(RecoveryTest, APromptWithoutAPlayerIdShowsNull) {
    const std::string player = reachRecoveryPrompt(
        {"--fault",
         R"(ios_app/recovery_confirm_request=json:{"status":"0","confirm_status":"0","sns_id":null})"});
    EXPECT_EQ(player, "(null)");
    EXPECT_TRUE(frontAlert().value("message", "").ends_with("\n(ID:(null))"));
}

TEST_F(RecoveryTest, StartingAfreshAsksAgainAndStartsTheGameOnYes) {
    reachRecoveryPrompt();
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_EQ(frontAlert().value("message", ""), "データが初期化されます。\n本当によろしいですか？");
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "TavrineViewController");
    quitDriver();
    EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 1);
    EXPECT_EQ(countRequests("/ios_app/recovery_request"), 0);
    EXPECT_TRUE(userDefaults().contains("udInstallDate"));
}

TEST_F(RecoveryTest, NoToStartingAfreshLeavesTheTitleScreenAsItWas) {
    reachRecoveryPrompt();
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    ASSERT_TRUE(driver().command("alert-tap 1").value("ok", false));
    EXPECT_TRUE(frontAlert().is_null());
    const json title = driver().command("tree");
    EXPECT_EQ(Answers::frontScreen(title), "AppTopViewController");
    EXPECT_EQ(Answers::view(title, "AppTopViewController", "nextButton").value("alpha", 0.0), 1.0);
    EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 0);
    EXPECT_EQ(countRequests("/ios_app/recovery_request"), 0);
}

// The loader's 60 s time-out runs on the loop's clock: a game start that the server never answers fails
// when the driver moves the clock on, not after a real minute. The settle of each command is kept short,
// since the hung request holds it until its real bound; the loop's clock goes on with real time as well,
// so the first step stays well short of the time-out.
TEST_F(TitleFlowTest, AHungGameStartFailsWhenTheClockReachesItsTimeOut) {
    startGameAgainstFault("hang", {"--settle-seconds", "3"});
    EXPECT_TRUE(driver().command("advance 30").value("ok", false));
    EXPECT_EQ(frontAlert().value("message", ""), "ゲーム開始中・・・") << "the time-out is not reached yet";
    EXPECT_TRUE(driver().command("advance 30").value("ok", false));
    expectNetworkErrorAlert();
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    EXPECT_EQ(countRequests("/ios_app/gameStartRequest"), 1);
}

// An answer longer than the app takes is a failed answer: the game start shows the network-error alert
// and starts no game. The limit is lowered for the test, so that the answer need not be large.
TEST_F(TitleFlowTest, AGameStartAnswerAboveTheSizeLimitFailsTheStart) {
    startGameAgainstFault("huge:200000", {"--max-answer-bytes", "100000"});
    expectNetworkErrorAlert();
    quitDriver();
    EXPECT_FALSE(userDefaults().contains("udSnsId")) << "nothing of the answer is stored";
}

}  // namespace
}  // namespace e2e
