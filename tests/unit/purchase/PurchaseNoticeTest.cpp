#include <gtest/gtest.h>

#include <string>

#include "unit/purchase/PurchaseFixture.h"

namespace purchase_test {
namespace {

using nlohmann::json;

constexpr const char* kFinalMessage = "タスクを終了して、もう一度アプリを起動してください。";

class PurchaseNoticeTest : public PurchaseFixture {
  protected:
    PurchaseNoticeTest() { showStartPage(); }

    // Answers the report with empty bodies until the fifth send has had its answer.
    void fiveEmptyAnswers() {
        for (int send = 0; send < 5; ++send)
            answer(kReportUrl, "");
    }
};

// A report that no answer got through to ends in the max-retry notice; the transaction is finished only
// once the platform server has taken the notice with a final status.
TEST_F(PurchaseNoticeTest, FiveEmptyAnswersBringTheNoticeAndItsFinalAnswerFinishes) {
    purchaseUpToTheReport();
    fiveEmptyAnswers();
    EXPECT_EQ(sentTo(kReportUrl), 5u);
    ASSERT_TRUE(isOpen(kNoticeUrl));
    EXPECT_EQ(lastBodyTo(kNoticeUrl), "u_charge_info_id=c-1");
    EXPECT_EQ(store().transactions().size(), 1u);
    answer(kNoticeUrl, R"({"status":"0"})");
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_EQ(actionType(), "4");
    EXPECT_EQ(alertMessages().back(), kFinalMessage);
    EXPECT_EQ(sentTo(kNoticeUrl), 1u);
    // The overlay stays: the alert tells the player to start the app again.
    EXPECT_TRUE(overlay.isShowing());
}

// When every notice fails too the purchase stays unfinished, and the next launch reports it again.
TEST_F(PurchaseNoticeTest, NoticesThatNeverGetThroughLeaveThePurchaseForTheNextLaunch) {
    purchaseUpToTheReport();
    fiveEmptyAnswers();
    answer(kNoticeUrl, R"({"status":"1"})");
    answer(kNoticeUrl, "");
    failRequest(kNoticeUrl);
    answer(kNoticeUrl, "<html>busy</html>");
    answer(kNoticeUrl, R"({"status":"1"})");
    EXPECT_EQ(sentTo(kNoticeUrl), 5u);
    EXPECT_FALSE(isOpen(kNoticeUrl));
    EXPECT_EQ(alertMessages().back(), kFinalMessage);
    ASSERT_EQ(store().transactions().size(), 1u);

    window.reset();
    store().restart();
    showStartPage();
    ASSERT_TRUE(isOpen(kReportUrl));
    EXPECT_EQ(sentTo(kReportUrl), 6u);
    answer(kReportUrl, R"({"status":"0","result":"1","call_back":""})");
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_EQ(alertMessages().back(), "ダウンロードできていなかったアイテムをダウンロードしました。");
}

TEST_F(PurchaseNoticeTest, FailedReportConnectionsAndUnusableAnswersAreSentAgain) {
    purchaseUpToTheReport();
    failRequest(kReportUrl);
    answer(kReportUrl, "\xff\xfe");
    answer(kReportUrl, R"({"status":"0","result":"4"})");
    EXPECT_EQ(sentTo(kReportUrl), 4u);
    answer(kReportUrl, R"({"status":"0","result":"1","call_back":""})");
    EXPECT_TRUE(store().transactions().empty());
    EXPECT_FALSE(isOpen(kNoticeUrl));
}

class ProblemReportTest : public PurchaseFixture {
  protected:
    ProblemReportTest() {
        defaults().setString("udSnsId", "12345678");
        showStartPage();
    }
    // The next finished load of a page sends the report when the flag asks for it.
    json problemReport() {
        defaults().setString("udLogFlag", "1");
        commitPage(std::string(kSite) + "/mypage/top");
        EXPECT_EQ(defaults().stringForKey("udLogFlag"), "0");
        const std::string body = lastBodyTo(kProblemReportUrl);
        EXPECT_EQ(body.rfind("send_data={", 0), 0u) << body;
        return json::parse(body.substr(10), nullptr, false);
    }
};

TEST_F(ProblemReportTest, AnEmptyQueueSendsTheBlankValues) {
    const json report = problemReport();
    EXPECT_EQ(report.dump(), json::parse(R"({"product_id":"blank","sns_id":"12345678","u_charge_info_id":"0",
        "rest_transaction_count":"0","app_version":"1.1.0","app_id":"17","action_type":"0","response_type":"0"})")
                                 .dump());
    EXPECT_EQ(lastBodyTo(kProblemReportUrl).find(' '), std::string::npos);
}

TEST_F(ProblemReportTest, PendingTransactionsSendTheStoredPurchaseAndTheLastSteps) {
    store().setDefaultOutcome(platform::StoreOutcome::stall());
    purchaseUpToTheReport();
    store().addPayment({kDia900, 1});
    run();
    const json report = problemReport();
    EXPECT_EQ(report["rest_transaction_count"], "2");
    EXPECT_EQ(report["product_id"], kDia100);
    EXPECT_EQ(report["u_charge_info_id"], "c-1");
    EXPECT_EQ(report["action_type"], "1");
    // Only the transaction-receipt path records the store's outcome.
    EXPECT_EQ(report["response_type"], "(null)");
}

TEST_F(ProblemReportTest, ItWaitsWhileAnotherRequestIsInFlight) {
    game->setConnected(true);
    defaults().setString("udLogFlag", "1");
    commitPage(std::string(kSite) + "/mypage/top");
    EXPECT_EQ(sentTo(kProblemReportUrl), 0u);
    EXPECT_EQ(defaults().stringForKey("udLogFlag"), "1");
}

}  // namespace
}  // namespace purchase_test
