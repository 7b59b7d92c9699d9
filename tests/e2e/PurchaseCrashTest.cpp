// A purchase survives the app being killed (SIGKILL) at each step: after the payment, when the purchased
// transaction is handed over, with the report in flight and after the game site's answer. The app is
// started again on the same phone each time, and in the end the operator has credited the purchase once,
// the store has finished it once, and no transaction was lost or made twice. A run takes well under a
// second with the fast clock, so these go with the other end-to-end tests.

#include <gio/gio.h>

#include <cctype>
#include <string>
#include <vector>

#include "e2e/support/E2eTest.h"
#include "support/ChildProcess.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr double kCrashSeconds = 30;

struct CrashCase {
    const char* name;
    // The driver's own crash step, or "" when the test kills it.
    std::string crashAt;
    std::vector<std::string> serverArguments;
    // Reports the operator received in all: a report answered before the crash is sent again after it.
    std::size_t reports;
    // Whether the next launch tells the player of the item it brought: not when the operator had
    // credited the purchase already and answers its second report with result 2.
    bool notice;
};

class PurchaseCrashTest : public E2eTest, public ::testing::WithParamInterface<CrashCase> {
  protected:
    // Launches into the game screen: the first run through the title screen's start, a later one from
    // the notes (or the title screen, when the killed run left no session behind).
    void launchIntoTheGame(const std::vector<std::string>& arguments) {
        startDriver(arguments);
        ASSERT_TRUE(driver().command("tap tag:1").value("ok", false));
        json tree = driver().command("tree");
        if (Answers::frontScreen(tree) == "AppTopViewController") {
            ASSERT_TRUE(driver().command("tap nextButton").value("ok", false));
            tree = driver().command("tree");
        }
        ASSERT_EQ(Answers::frontScreen(tree), "TavrineViewController") << tree.dump();
    }

    std::string purchaseLink() {
        const json shop = driver().command("navigate " + server().siteUrl() + "/shop/top");
        EXPECT_TRUE(shop.value("ok", false)) << shop.dump();
        for (const auto& link : driver().command("links").value("links", json::array())) {
            const std::string url = link.value("url", "");
            if (url.rfind("http://tavrine/chargeRequest", 0) == 0)
                return url;
        }
        ADD_FAILURE() << "the shop offers nothing";
        return "";
    }

    std::vector<json> reports() {
        std::vector<json> out;
        for (const auto& request : server().requests())
            if (request.value("path", "").rfind("/charge/callback", 0) == 0)
                out.push_back(request.value("sendData", json::object()));
        return out;
    }

    // Waits for the operator to log the report, woken by the changes of its log file rather than on a
    // schedule; a short bound on each wait keeps a missed change from stalling it.
    bool waitForTheReport(double seconds) {
        GFile* file = g_file_new_for_path(server().logPath().c_str());
        GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
        const double deadline = testsupport::monotonicSeconds() + seconds;
        bool logged = false;
        while (!(logged = !reports().empty()) && testsupport::monotonicSeconds() < deadline) {
            const guint bound = g_timeout_add(
                200, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
            g_main_context_iteration(nullptr, TRUE);
            if (GSource* left = g_main_context_find_source_by_id(nullptr, bound))
                g_source_destroy(left);
        }
        if (monitor)
            g_object_unref(monitor);
        g_object_unref(file);
        return logged;
    }
};

TEST_P(PurchaseCrashTest, EveryPurchaseIsReportedAndFinishedOnce) {
    const CrashCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServer(c.serverArguments));
    std::vector<std::string> crashing;
    if (!c.crashAt.empty())
        crashing = {"--crash-at", c.crashAt};
    ASSERT_NO_FATAL_FAILURE(launchIntoTheGame(crashing));
    const std::string link = purchaseLink();
    ASSERT_FALSE(link.empty());
    if (c.crashAt.empty()) {
        ASSERT_TRUE(driver().send("navigate " + link));
        ASSERT_TRUE(waitForTheReport(kCrashSeconds)) << "the report never reached the operator";
        driver().kill();
    } else {
        const json answer = driver().command("navigate " + link);
        EXPECT_FALSE(answer.value("ok", false)) << "the driver should have died: " << answer.dump();
        EXPECT_EQ(driver().waitForExit(kCrashSeconds), -1) << "killed by its signal";
    }

    ASSERT_NO_FATAL_FAILURE(launchIntoTheGame({}));
    const json store = driver().command("store").value("store", json::object());
    const json events = driver().command("events");
    quitDriver();

    EXPECT_TRUE(store["transactions"].empty()) << store.dump();
    ASSERT_EQ(store["finished"].size(), 1u) << store.dump();
    EXPECT_EQ(store.value("serial", 0), 1) << "one transaction in all";
    const auto sent = reports();
    ASSERT_EQ(sent.size(), c.reports);
    const std::string chargeId = sent.front().value("u_charge_info_id", "");
    for (const auto& report : sent) {
        EXPECT_EQ(report.value("u_charge_info_id", ""), chargeId);
        EXPECT_EQ(report.value("settlement_status", ""), "0");
        EXPECT_EQ(report["receipt"].value("TransactionIdentifier", ""),
                  store["finished"][0].value("identifier", ""));
    }
    const json ledger = server().purchaseLedger();
    EXPECT_EQ(ledger["credited"], json::array({chargeId})) << ledger.dump();
    const auto notices = Answers::events(events, "alert", "message",
                                         "ダウンロードできていなかったアイテムをダウンロードしました。");
    EXPECT_EQ(notices.empty(), !c.notice) << events.dump();
}

const CrashCase kCrashCases[] = {
    {"after the payment", "payment", {}, 1, true},
    {"with the purchased transaction handed over", "purchased", {}, 1, true},
    {"with the report in flight", "", {"--report-answers", "hang"}, 2, true},
    {"after the answer", "finish", {}, 2, false},
};
INSTANTIATE_TEST_SUITE_P(Steps, PurchaseCrashTest, ::testing::ValuesIn(kCrashCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

}  // namespace
}  // namespace e2e
