/*
 * Tests how the shared AppVersionChecker sends its request, compares the answer with the bundle's
 * version and then raises an update alert, calls for the browser, does both or does neither. A
 * test puts a version into the bundle, feeds an answer through check() and reads the alerts, the
 * opened URLs and the calls logged by a delegate. The checker is one shared instance whose update
 * type outlasts an answer, so the order of checks within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/CustomAlert.h"
#include "platform/Bundle.h"
#include "platform/ProgramState.h"
#include "title/AppVersionChecker.h"
#include "unit/title/StartupTestFixture.h"

using startup_test::StartupTestFixture;
using Operation = AppVersionCheckerDelegate::Operation;

namespace {

constexpr const char* kCheckPath = "ios_app/appVersionCheck?app_id=17";
constexpr const char* kStoreUrl = "https://store.quarlo.example/app/id741852036";

// Answers every optional operation and logs the calls, with the number of alerts on screen at each.
class RecordingDelegate : public AppVersionCheckerDelegate {
  public:
    explicit RecordingDelegate(platform::AlertCenter& alerts) : alerts_(alerts) {}
    bool respondsTo(Operation) const override { return true; }
    void openBrowser() override { log("openBrowser"); }
    void versionCheckerDidShowUpdateDialog() override { log("didShow"); }
    void versionCheckerUserDidLaunchAppStore() override { log("didLaunchStore"); }
    void versionCheckerUserDidCancel() override { log("didCancel"); }
    std::vector<std::string> calls;

  private:
    // The count is taken while the callback runs, so "didCancel@2" means that two alerts were
    // still up at that moment.
    void log(const std::string& call) {
        calls.push_back(call + "@" + std::to_string(alerts_.alerts().size()));
    }
    platform::AlertCenter& alerts_;
};

class VersionCheckerTest : public StartupTestFixture {
  protected:
    VersionCheckerTest() { setOwnVersion("1.1.0"); }

    AppVersionChecker& checker() { return AppVersionChecker::sharedInstance(); }
    // The services hold a bare pointer, and assigning the new bundle destroys the old one, so the
    // pointer must be renewed right afterwards.
    void setOwnVersion(const std::string& version) {
        platform::InfoDictionary info;
        info.displayName = "クオルロ";
        info.shortVersion = version;
        bundle = std::make_unique<platform::Bundle>(fakes.paths().resourcesDirectory, info);
        fakes.services().bundle = bundle.get();
    }
    void check(const std::string& body) {
        checker().checkAppVersion(kPf, "17");
        answer(kCheckPath, body);
    }
    std::vector<std::string> openedUrls() {
        std::vector<std::string> urls;
        for (const auto& opened : host().openedUrls())
            urls.push_back(opened.url);
        return urls;
    }

    std::unique_ptr<platform::Bundle> bundle;
};

}  // namespace

TEST_F(VersionCheckerTest, TheCheckIsAPostWithoutBodyAndTheUserAgent) {
    // The flag turns true as soon as a check starts, before any answer, and a failed request
    // leaves it true without an alert.
    EXPECT_FALSE(checker().latestVersion());
    checker().checkAppVersion(kPf, "17");
    EXPECT_TRUE(checker().latestVersion());
    const auto& sent = loader().lastRequest();
    EXPECT_EQ(sent.request.url, std::string(kPf) + kCheckPath);
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_EQ(sent.request.body, std::nullopt);
    ASSERT_TRUE(sent.header("User-Agent"));
    EXPECT_TRUE(sent.header("User-Agent")->ends_with("AppId/17/"));

    failRequest(kCheckPath);
    EXPECT_TRUE(checker().latestVersion());
    EXPECT_TRUE(alerts().alerts().empty());
}

// Reading stops at the first character that no longer fits a decimal number: "1.10" is 1.1 and
// therefore older than "1.9", and "1.1.0" and "1.1.2" are both 1.1. The browser is called for when
// browser_version is at least the own version.
TEST_F(VersionCheckerTest, VersionsCompareAsLeadingDecimalNumbers) {
    struct Row {
        const char* own;
        const char* body;
        std::vector<std::string> buttons;  // of the update alert; empty for none
        bool browser;
    };
    const std::vector<std::string> forced{"アップデート"};
    const std::vector<std::string> optional{"後で", "アップデート"};
    // With own version 1.1, a browser_version of "1.1" calls for the browser and 1.0999 does not.
    // Plain JSON numbers count like strings, and "v2" has no leading number, so it gives no alert.
    // For "<html>" both versions count as 0, which equals the own "0" and so calls for the
    // browser.
    const Row rows[] = {
        {"1.9", R"({"version":"1.10","browser_version":"0"})", {}, false},
        {"1.1.0", R"({"version":"1.1.2","browser_version":"1.0"})", {}, false},
        {"1.1.0", R"({"version":"1.2","update_type":"1"})", forced, false},
        {"1.1.0", R"({"version":"1.2","update_type":"3"})", forced, false},
        {"1.1.0", R"({"version":"1.2","update_type":"5"})", optional, false},
        {"1.1.0", R"({"version":"v2","browser_version":"1.1"})", {}, true},
        {"1.1.0", R"({"version":2,"browser_version":1.0999})", forced, false},
        {"1.1.0", "", {}, false},
        {"0", "<html>", {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.own) + " " + row.body);
        // The update type would otherwise carry over: the row with type "5" makes it optional, and
        // the later row with version 2 names no type but expects the forced alert.
        platform::ProgramState::reset();
        setOwnVersion(row.own);
        RecordingDelegate delegate(alerts());
        checker().setDelegate(&delegate);
        // No row taps its alert away, so a grown count, not merely a non-empty list, shows that
        // this row raised one.
        const auto shownBefore = alerts().alerts().size();
        check(row.body);
        const bool alerted = alerts().alerts().size() > shownBefore;
        EXPECT_EQ(alerted, !row.buttons.empty());
        if (alerted) {
            EXPECT_EQ(alerts().alerts().back().buttons, row.buttons);
        }
        // The flag turns false only together with an alert; a browser call or an unreadable answer
        // leaves it true.
        EXPECT_EQ(checker().latestVersion(), !alerted);
        const auto browserCalls =
            std::count_if(delegate.calls.begin(), delegate.calls.end(),
                          [](const auto& call) { return call.starts_with("openBrowser"); });
        EXPECT_EQ(browserCalls, row.browser ? 1 : 0);
        checker().setDelegate(nullptr);
    }
}

// Type "2" makes the alert optional and "4" makes it forced, while "3" and a missing type leave
// the earlier choice in place.
TEST_F(VersionCheckerTest, TheUpdateTypeStaysForTheRunUntilAnAnswerNamesAnother) {
    check(R"({"version":"2.0","update_type":"2"})");
    EXPECT_EQ(checker().alertType(), AppVersionChecker::kAlertTypeOptional);
    check(R"({"version":"2.0","update_type":"3"})");
    EXPECT_EQ(checker().alertType(), AppVersionChecker::kAlertTypeOptional);
    check(R"({"version":"2.0","update_type":"4"})");
    EXPECT_EQ(checker().alertType(), AppVersionChecker::kAlertTypeForced);
    check(R"({"version":"2.0"})");
    EXPECT_EQ(checker().alertType(), AppVersionChecker::kAlertTypeForced);

    // The first alert belongs to the first check; its message takes the app name from the bundle
    // and "2.0" from the answer.
    const auto& alert = alerts().alerts().front();
    EXPECT_EQ(alert.title, "アップデートがあります");
    EXPECT_EQ(alert.message,
              "クオルロ～Crystal Court～ が新しくなりました。バージョン2.0にアップデートしてください");
}

TEST_F(VersionCheckerTest, ANewerVersionAndABrowserVersionGiveTheAlertFirst) {
    RecordingDelegate delegate(alerts());
    checker().setDelegate(&delegate);
    check(R"({"version":"1.5","browser_version":"1.1","update_type":"1"})");
    // The own version counts as 1.1, so 1.5 is newer and browser_version 1.1 is reached: both
    // outcomes are due. "@1" on both calls shows that the alert is already up when the delegate
    // hears of it.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"didShow@1", "openBrowser@1"}));
}

TEST_F(VersionCheckerTest, ButtonsOpenTheStoreOrCancelByTheTypeTheAlertWasShownWith) {
    RecordingDelegate delegate(alerts());
    checker().setDelegate(&delegate);
    check(R"({"version":"2.0","update_type":"2"})");
    check(R"({"version":"2.0","update_type":"1"})");
    ASSERT_EQ(alerts().alerts().size(), 2u);
    // The ids are copied first because a tap removes an alert and shifts the positions of those
    // behind it.
    const auto optionalAlert = alerts().alerts()[0].id;
    const auto forcedAlert = alerts().alerts()[1].id;

    // "後で" on the optional alert stays "後で" although the type is forced by now.
    ASSERT_TRUE(alerts().tapButton(optionalAlert, 0));
    EXPECT_TRUE(openedUrls().empty());
    EXPECT_EQ(delegate.calls.back(), "didCancel@2");  // the alert goes after its callback

    // Button 0 means something else here: the forced alert has "アップデート" as its only button, while
    // on an optional alert that is button 1.
    ASSERT_TRUE(alerts().tapButton(forcedAlert, 0));
    EXPECT_EQ(openedUrls(), std::vector<std::string>{kStoreUrl});
    EXPECT_EQ(delegate.calls.back(), "didLaunchStore@1");

    check(R"({"version":"2.0","update_type":"5"})");
    ASSERT_TRUE(alerts().tapFrontButton(1));
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{kStoreUrl, kStoreUrl}));
}

TEST_F(VersionCheckerTest, TheUpdateAlertIsNoCallbackAlert) {
    check(R"({"version":"2.0"})");
    CustomAlert::showAlertMessage("", "データ取得中・・・");
    // The first close takes away the data alert. The second finds no callback alert left and must
    // not touch the update alert.
    CustomAlert::closeAlert();
    CustomAlert::closeAlert();
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(alerts().alerts()[0].title, "アップデートがあります");
}

TEST_F(VersionCheckerTest, AReleasedDelegateIsNeverCalled) {
    {
        RecordingDelegate delegate(alerts());
        checker().setDelegate(&delegate);
        EXPECT_EQ(checker().delegate(), &delegate);
    }
    // Nobody called setDelegate(nullptr); destroying the delegate alone makes the checker's
    // pointer read as null. The answer below would call for both the dialog and the browser, and
    // the alert still appears without a delegate.
    EXPECT_EQ(checker().delegate(), nullptr);
    check(R"({"version":"2.0","browser_version":"9"})");
    EXPECT_EQ(alerts().alerts().size(), 1u);
}

TEST_F(VersionCheckerTest, OverlappingChecksReadTheirOwnAnswers) {
    // Each answer arrives in small pieces, so checks that shared one buffer would mix up their
    // texts.
    loader().setChunkSize(3);
    checker().checkAppVersion(kPf, "17");
    checker().checkAppVersion(kPf, "17");
    // Index 0 is the check started first, and each alert must name the version from its own
    // answer.
    loader().respond(0, 200, R"({"version":"3.25","update_type":"1"})");
    loader().respond(1, 200, R"({"version":"4.5","update_type":"1"})");
    fakes.runUntilIdle();
    ASSERT_EQ(alerts().alerts().size(), 2u);
    EXPECT_NE(alerts().alerts()[0].message.find("バージョン3.25に"), std::string::npos);
    EXPECT_NE(alerts().alerts()[1].message.find("バージョン4.5に"), std::string::npos);
    EXPECT_EQ(checker().outstandingChecks(), 0u);
}
