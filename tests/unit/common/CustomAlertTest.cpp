/*
 * Shows CustomAlert alerts on the fake platform and checks what appears there, what a tap reports
 * and which alert counts as current. The show functions both display an alert and make it the
 * current one, while the init functions only build an object. closeAlert() works on the current
 * alert, and that reference stays set after the alert has left the screen. Button indexes travel
 * from the fake's tap to the callback, where the fixture collects them in a vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/CustomAlert.h"
#include "support/FakePlatformTest.h"

using platform::fake::FakePlatformTest;

namespace {

class CustomAlertTest : public FakePlatformTest {
  protected:
    // The callback captures the fixture, so it may run only while the test is alive. It keeps the
    // index and ignores which alert was tapped.
    CustomAlert::TapButton recorder() {
        return [this](CustomAlert&, int index) { taps.push_back(index); };
    }
    // The newest alert is the last in the list. The list must not be empty, and the reference
    // should be read before another alert is shown or closed.
    const platform::Alert& front() { return alerts().alerts().back(); }

    std::vector<int> taps;
};

}  // namespace

TEST_F(CustomAlertTest, CloseAlertDismissesOnlyTheLatestAlertWithoutItsCallback) {
    CustomAlert::showAlertMessage("", "データ取得中・・・");
    const auto notice = CustomAlert::currentAlert();
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("通信エラー", "msg", recorder(), "閉じる");
    const auto error = CustomAlert::currentAlert();
    ASSERT_EQ(alerts().alerts().size(), 2u);

    // Closing from code is not a tap: the error alert goes away, yet its recorder is not called.
    CustomAlert::closeAlert();
    EXPECT_TRUE(taps.empty());
    ASSERT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(front().message, "データ取得中・・・");
    EXPECT_TRUE(alerts().isShowing(*notice->alertId()));
    // The reference stays, so closing again touches nothing else.
    EXPECT_EQ(CustomAlert::currentAlert(), error);
    CustomAlert::closeAlert();
    EXPECT_EQ(alerts().alerts().size(), 1u);
}

TEST_F(CustomAlertTest, CloseAlertBeforeAnyAlertDoesNothing) {
    // This alert goes straight to the platform, so CustomAlert has no current alert and must leave
    // it open.
    alerts().show("other", "not ours", {"OK"});
    CustomAlert::closeAlert();
    EXPECT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(CustomAlert::currentAlert(), nullptr);
}

TEST_F(CustomAlertTest, ButtonsAndTagsFollowTheMaker) {
    CustomAlert::showAlertMessage("t", "m");
    // The tag tells the kinds apart: "1" for an alert without buttons, "2" for one with either one
    // or two.
    EXPECT_EQ(CustomAlert::currentAlert()->alertTag(), "1");
    EXPECT_TRUE(front().buttons.empty());

    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("t", "m", recorder(), "OK");
    EXPECT_EQ(CustomAlert::currentAlert()->alertTag(), "2");
    EXPECT_EQ(front().buttons, (std::vector<std::string>{"OK"}));

    // The cancel title comes first, so "YES" is button 0 and "NO" is button 1.
    CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle("t", "m", recorder(), "YES",
                                                                            "NO");
    EXPECT_EQ(CustomAlert::currentAlert()->alertTag(), "2");
    EXPECT_EQ(front().buttons, (std::vector<std::string>{"YES", "NO"}));
}

TEST_F(CustomAlertTest, TapsReportThePlatformsButtonIndexes) {
    struct Case {
        int buttons;
        int tapped;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {2, 1}};
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below also proves that one tap gives exactly
        // one report.
        taps.clear();
        if (c.buttons == 1) {
            CustomAlert::showAlertMessageTapButtonOtherButtonTitle("t", "m", recorder(), "OK");
        } else {
            CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle("t", "m", recorder(),
                                                                                    "YES", "NO");
        }
        ASSERT_TRUE(alerts().tapFrontButton(c.tapped));
        EXPECT_EQ(taps, std::vector<int>{c.tapped}) << c.buttons << " buttons";
        // A tap closes the alert as well, so the next case starts with an empty list.
        EXPECT_TRUE(alerts().alerts().empty());
    }
}

TEST_F(CustomAlertTest, ACallbackReceivesItsAlertAndMayBeAbsent) {
    const CustomAlert* received = nullptr;
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(
        "t", "m", [&](CustomAlert& alert, int) { received = &alert; }, "OK");
    const auto shown = CustomAlert::currentAlert();
    ASSERT_TRUE(alerts().tapFrontButton(0));
    // Comparing addresses shows that the callback gets the shown alert itself and not a copy.
    EXPECT_EQ(received, shown.get());

    // With a null callback the tap must still be accepted and close the alert.
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("t", "m", nullptr, "OK");
    EXPECT_TRUE(alerts().tapFrontButton(0));
    EXPECT_TRUE(alerts().alerts().empty());
}

TEST_F(CustomAlertTest, AnAlertWithoutButtonsIgnoresTapReports) {
    auto alert = CustomAlert::initWithTitleMessage("t", "m");
    alert->alertViewClickedButtonAtIndex(0);  // no callback to run, and nothing breaks
    EXPECT_EQ(alert->alertTag(), "1");
    // The object was built but never shown, so it has no platform id.
    EXPECT_FALSE(alert->alertId());
}

TEST_F(CustomAlertTest, OnlyTheRecoveryPromptIsLeftAligned) {
    const std::string prompt = std::string(CustomAlert::kRecoveryPromptPrefix) + "12345)";
    // The prefix has to be complete and stand at the very start: one space before it, or only its
    // first 30 bytes, leaves the message with the default alignment.
    const std::pair<std::string, bool> cases[] = {
        {prompt, true},
        {" " + prompt, false},
        {std::string(CustomAlert::kRecoveryPromptPrefix).substr(0, 30), false},
        {"キャッシュを削除しますか？", false},
    };
    for (const auto& [message, leftAligned] : cases) {
        CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
            "", message, nullptr, "初めからスタート", "データ復旧");
        EXPECT_EQ(front().messageLeftAligned, leftAligned) << message;
    }
    // The one-button maker never aligns, whatever its message.
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", prompt, nullptr, "OK");
    EXPECT_FALSE(front().messageLeftAligned);
}

TEST_F(CustomAlertTest, AMakerAloneShowsNothingAndLeavesTheCurrentAlert) {
    CustomAlert::showAlertMessage("t", "first");
    const auto first = CustomAlert::currentAlert();
    // Building an alert neither displays it nor replaces the current one, so a closeAlert() at
    // this point would still act on "first".
    auto placeholder = CustomAlert::initWithTitleMessageTapButtonOtherButtonTitle("", "", nullptr, "OK");
    EXPECT_EQ(alerts().alerts().size(), 1u);
    EXPECT_EQ(CustomAlert::currentAlert(), first);
    EXPECT_FALSE(placeholder->alertId());
}
