// What reaches the app from outside while it runs: an address of its own scheme and push payloads.

#include "e2e/support/E2eTest.h"

namespace e2e {
namespace {

using nlohmann::json;

// Sends addresses and push payloads to the running app and checks the events, alerts and stored
// defaults that result. Reading the events also uses them up, so each check sees what happened
// since the last read, and the set-up reads them once to drop those of the launch. The two push
// tests send the same badge and sound to an active and to a resigned app, which must treat them
// differently.
class OutsideWorldTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        startServer();
        startDriver();
        // The launch's own events are not what these tests look at.
        driver().command("events");
    }
};

TEST_F(OutsideWorldTest, OpeningUrlStoresANonEmptyAdIdAndReachesTheAttributionService) {
    const json cases = json::array({
        {{"url", "quarlo://?accd=ab12cd"}, {"adId", "ab12cd"}},
        {{"url", "quarlo://?accd="}, {"adId", "ab12cd"}},
        {{"url", "quarlo://somewhere?accd=zz"}, {"adId", "ab12cd"}},
    });
    for (const auto& entry : cases) {
        const std::string url = entry["url"];
        const json answer = driver().command("open-url " + url);
        EXPECT_TRUE(answer.value("handled", false)) << answer.dump();
        // The read takes the events away, so every round finds one call of its own and not those
        // of the addresses before it.
        const auto opened = Answers::events(driver().command("events"), "tracking", "call", "appWillOpenUrl");
        ASSERT_EQ(opened.size(), 1u) << url;
        EXPECT_EQ(opened[0].value("url", ""), url);
    }
    quitDriver();
    // Checked once, after all three addresses: the ab12cd of the first outlives both the empty
    // value of the second and the zz of the third.
    EXPECT_EQ(userDefaults().value("udAdId", ""), "ab12cd");
}

TEST_F(OutsideWorldTest, PushWhileActiveShowsOnlyItsAlert) {
    const json shown =
        driver().command(R"(push {"aps":{"alert":"Hello","badge":3,"sound":"quarlo_base.mp3"}})");
    ASSERT_TRUE(shown.value("ok", false)) << shown.dump();
    const json alerts = driver().command("alerts").value("alerts", json::array());
    ASSERT_EQ(alerts.size(), 1u);
    // The whole object is compared, so an extra button or key would fail too. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(alerts[0], (json{{"title", "クオルロ"}, {"message", "Hello"}, {"buttons", {"閉じる"}}}));
    const json events = driver().command("events");
    EXPECT_TRUE(Answers::events(events, "badge").empty()) << events.dump();
    EXPECT_TRUE(Answers::events(events, "audio").empty()) << events.dump();
    // The notification's alert is a plain one: its button only closes it.
    ASSERT_TRUE(driver().command("alert-tap 0").value("ok", false));
    EXPECT_TRUE(driver().command("alerts").value("alerts", json::array()).empty());
}

TEST_F(OutsideWorldTest, PushThatOpensTheAppSetsTheBadgeAndPlaysTheSound) {
    // Without this the app would still be active and show the alert alone, as in the test above.
    ASSERT_TRUE(driver().command("resign").value("ok", false));
    ASSERT_TRUE(driver()
                    .command(R"(push {"aps":{"alert":"Hi","badge":3,"sound":"quarlo_base.mp3"}})")
                    .value("ok", false));
    const json events = driver().command("events");
    const auto badges = Answers::events(events, "badge");
    ASSERT_EQ(badges.size(), 1u) << events.dump();
    EXPECT_EQ(badges[0].value("value", 0), 3);
    EXPECT_EQ(Answers::events(events, "audio", "action", "play").size(), 1u) << events.dump();
    EXPECT_EQ(Answers::events(events, "alert", "message", "Hi").size(), 1u);
    // Becoming active clears the badge again.
    ASSERT_TRUE(driver().command("active").value("ok", false));
    // The badge event with 3 went with the read above, so the one left here comes from becoming
    // active.
    const auto cleared = Answers::events(driver().command("events"), "badge");
    ASSERT_EQ(cleared.size(), 1u);
    // The fallback is -1 because 0 is the expected value: an event without a value must not pass.
    EXPECT_EQ(cleared[0].value("value", -1), 0);
    // Each becoming active sets the badge, also when it shows nothing already.
    ASSERT_TRUE(driver().command("resign").value("ok", false));
    ASSERT_TRUE(driver().command("active").value("ok", false));
    const auto again = Answers::events(driver().command("events"), "badge");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value("value", -1), 0);
}

TEST_F(OutsideWorldTest, BadCommandsAreAnsweredAndTheDriverGoesOn) {
    for (const char* line :
         {"bogus", "push [1]", "push", "token 0g", "token abc", "tap", "tap nothing", "tap-at 1",
          "alert-tap 0", "advance -1", "advance x", "navigate", "foreground"}) {
        const json answer = driver().command(line);
        // The fallback is true, so an answer that lacks "ok" fails as well.
        EXPECT_FALSE(answer.value("ok", true)) << line << ": " << answer.dump();
        EXPECT_FALSE(answer.value("error", "").empty()) << line;
    }
    // 2 << 20 is 2097152, so the argument alone is two mebibytes long.
    const json tooLong = driver().command("tap " + std::string(2 << 20, 'x'));
    EXPECT_EQ(tooLong.value("error", ""), "the command line is too long")
        << "a huge line is refused, not kept";
    EXPECT_EQ(Answers::frontScreen(driver().command("tree")), "AppTopViewController");
    // The input may end without a line end: the last command still counts, and the driver ends cleanly.
    const auto [answer, status] = driver().endInput("alerts");
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace e2e
