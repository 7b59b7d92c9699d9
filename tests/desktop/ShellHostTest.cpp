// The application host on GTK: the window's focus and iconified state as the life cycle, the badge in
// the title, and what a later command line hands to the running app.

#include <fstream>

#include "ShellTestSupport.h"
#include "platform/gtk/GtkAlertPresenter.h"
#include "platform/gtk/GtkApplicationHost.h"
#include "platform/gtk/GtkMoviePlayerFactory.h"
#include "platform/linux/LinuxRunLoop.h"

namespace shelltest {
namespace {

using platform::ApplicationState;

// Records what the host tells the system.
class RecordingDelegate : public platform::ApplicationDelegate {
  public:
    bool applicationDidFinishLaunchingWithOptions(const platform::LaunchOptions&) override { return true; }
    void applicationDidBecomeActive() override { events.push_back("active"); }
    void applicationWillResignActive() override { events.push_back("resign"); }
    void applicationDidEnterBackground() override { events.push_back("background"); }
    void applicationWillEnterForeground() override { events.push_back("foreground"); }
    bool applicationOpenUrl(const std::string& url) override {
        // The address is recorded as it came, which lets a test see that its upper and lower case
        // are kept.
        events.push_back("open " + url);
        return true;
    }
    void applicationDidRegisterUserNotificationSettings(int) override {}
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const platform::Bytes& token) override {
        // Only the length is kept: the eight digits of 0a0b0c0d are 4 bytes and give "token 4".
        events.push_back("token " + std::to_string(token.size()));
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
    void applicationDidReceiveRemoteNotification(const platform::NotificationPayload& payload) override {
        events.push_back("push " + payload.dump());
    }

    // One entry for each recorded call, in order. Tests compare the whole list, so a repeated or
    // extra event fails them as well as a missing one.
    std::vector<std::string> events;
};

// Builds a host without a GtkApplication, connects the recording delegate and shows the shell.
// Attaching the window and launching are left to the tests, as some need only one of the two.
class ShellHostTest : public ShellTest {
  protected:
    void SetUp() override {
        host_ = std::make_unique<platform::GtkApplicationHost>(nullptr, linux().runLoop(),
                                                               linux().notificationCenter());
        host_->setOwnSchemes({"Quarlo"});
        subscription_ = host_->setDelegate(delegate);
        showShell();
    }
    void TearDown() override {
        // The delegate is disconnected first, while the host it was set on still exists.
        subscription_.reset();
        host_.reset();
    }

    platform::GtkApplicationHost& host() { return *host_; }
    // The state follows events of the window system, so it is waited for rather than read once.
    bool becomes(ApplicationState state) {
        return waitUntil([&] { return host_->applicationState() == state; });
    }
    std::string file(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed out.
        std::ofstream(folder() + "/" + name) << text;
        return folder() + "/" + name;
    }

    // Declared before the host and the subscription, so it is destroyed after them.
    RecordingDelegate delegate;

  private:
    std::unique_ptr<platform::GtkApplicationHost> host_;
    platform::Subscription subscription_;
};

TEST_F(ShellHostTest, TheWindowsFocusIsBecomingActiveAndResigning) {
    host().attachWindow(shell().window(), "Quarlo");
    ASSERT_TRUE(host().launch({}));
    // From here on the window's focus decides between active and inactive. The tests that follow
    // the focus attach the window and launch first, then wait for Active, so that their events
    // start from a known state.
    host().followFocus();
    ASSERT_TRUE(becomes(ApplicationState::Active));

    // The focus leaves every window of the app.
    ASSERT_TRUE(dropFocus());
    ASSERT_TRUE(becomes(ApplicationState::Inactive));
    gtk_window_present(shell().window());
    ASSERT_TRUE(becomes(ApplicationState::Active));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"active", "resign", "active"}));
}

// Becoming active through the window's focus lays the screen in front out again.
TEST_F(ShellHostTest, BecomingActiveLaysTheScreenOutAgain) {
    struct Counting : platform::ui::ViewController {
        void viewWillLayoutSubviews() override { ++passes; }
        int passes = 0;
    };
    auto counting = std::make_unique<Counting>();
    // The window takes over the controller below. This reference stays good because the controller
    // remains the root for the rest of the test.
    Counting& screen = *counting;
    window().setRootViewController(std::move(counting));
    ASSERT_TRUE(waitSettled());
    // The layout passes of the first showing are done by now and form the baseline. Becoming
    // active brings the count to shown + 1, and leaving and coming back brings it to shown + 2.
    const int shown = screen.passes;
    host().attachWindow(shell().window(), "Quarlo");
    ASSERT_TRUE(host().launch({}));
    host().followFocus();
    ASSERT_TRUE(becomes(ApplicationState::Active));
    EXPECT_TRUE(waitUntil([&] { return screen.passes == shown + 1; }));
    ASSERT_TRUE(dropFocus());
    ASSERT_TRUE(becomes(ApplicationState::Inactive));
    gtk_window_present(shell().window());
    ASSERT_TRUE(becomes(ApplicationState::Active));
    EXPECT_TRUE(waitUntil([&] { return screen.passes == shown + 2; }));
}

TEST_F(ShellHostTest, AnAlertOfTheAppTakesTheFocusWithoutResigning) {
    host().attachWindow(shell().window(), "Quarlo");
    ASSERT_TRUE(host().launch({}));
    host().followFocus();
    ASSERT_TRUE(becomes(ApplicationState::Active));

    platform::GtkAlertPresenter presenter(linux().alertCenter(), shell().window());
    const auto id = linux().alertCenter().show("Title", "Message", {"OK"});
    GtkWidget* dialog = presenter.dialogFor(id);
    ASSERT_TRUE(waitUntil([&] { return gtk_window_is_active(GTK_WINDOW(dialog)); }));
    // Makes sure that the shell's window has really lost the focus, as otherwise the test would
    // pass without the host having to recognise the dialog as part of the app.
    ASSERT_FALSE(gtk_window_is_active(shell().window()));
    // Longer than the host waits before it resigns.
    bool waited = false;
    // A single timer at twice the delay: a resignation set off by the dialog would have come by
    // the time the flag is set. Returning G_SOURCE_REMOVE keeps it from firing again.
    g_timeout_add(
        platform::GtkApplicationHost::kResignDelayMilliseconds * 2,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &waited);
    ASSERT_TRUE(waitUntil([&] { return waited; }));
    EXPECT_EQ(host().applicationState(), ApplicationState::Active);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"active"});
}

TEST_F(ShellHostTest, IconifyingIsTheBackground) {
    host().attachWindow(shell().window(), "Quarlo");
    ASSERT_TRUE(host().launch({}));
    host().followFocus();
    ASSERT_TRUE(becomes(ApplicationState::Active));

    iconify(true);
    // The background state is there once the helper returns, while the way back needs a wait for
    // the focus.
    EXPECT_EQ(host().applicationState(), ApplicationState::Background);
    iconify(false);
    EXPECT_TRUE(becomes(ApplicationState::Active));
    // The app passes through inactive on the way out, so resign comes before background; on the
    // way back foreground comes before active.
    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{"active", "resign", "background", "foreground", "active"}));
}

TEST_F(ShellHostTest, TheMoviePausesWhenTheAppLeavesTheForegroundAndGoesOnWhenPlayed) {
    host().attachWindow(shell().window(), "Quarlo");
    ASSERT_TRUE(host().launch({}));
    host().followFocus();
    ASSERT_TRUE(becomes(ApplicationState::Active));
    // The factory is given the host besides the run loop. This is the one link the test makes
    // between the player and the state of the app.
    platform::GtkMoviePlayerFactory factory(linux().runLoop(), &host());
    auto movie = factory.makePlayer(std::string(QUARLO_RESOURCES_DIR) + "/movie/quarlo_opmv.mp4");
    bool finished = false;
    movie->setFinishedHandler([&](platform::MoviePlayer::FinishReason) { finished = true; });
    movie->play();
    iconify(true);
    EXPECT_FALSE(movie->isPlaying());
    iconify(false);
    ASSERT_TRUE(becomes(ApplicationState::Active));
    EXPECT_FALSE(movie->isPlaying()) << "the app plays it again, not the player by itself";
    movie->play();
    EXPECT_TRUE(movie->isPlaying());
    // A pause is not an end: the finished handler stays silent through pausing and playing again.
    EXPECT_FALSE(finished);
}

TEST_F(ShellHostTest, TheBadgeShowsInTheTitle) {
    host().attachWindow(shell().window(), "クオルロ");
    EXPECT_STREQ(gtk_window_get_title(shell().window()), "クオルロ");
    // The title changes within the call, even though the app has not been launched here. The
    // number goes in brackets after the name given to attachWindow.
    host().setApplicationIconBadgeNumber(3);
    EXPECT_STREQ(gtk_window_get_title(shell().window()), "クオルロ (3)");
    // Zero takes the suffix away altogether instead of showing "(0)".
    host().setApplicationIconBadgeNumber(0);
    EXPECT_STREQ(gtk_window_get_title(shell().window()), "クオルロ");
}

TEST_F(ShellHostTest, ALaterCommandLineBringsPushTokenAndOwnAddresses) {
    ASSERT_TRUE(host().launch({}));
    // The request for a token comes first; the --token argument below is what answers it.
    host().registerForRemoteNotifications(7);
    const std::string payload = file("push.json", R"({"aps":{"alert":"hello","badge":2}})");

    // The name push.json is relative and is resolved against the folder given as the second
    // argument. A single command line may carry a push, a token and an address together.
    const auto answer = host().receiveCommandLine(
        {"--push", "push.json", "--token", "0a0b0c0d", "quarlo://open?x=1"}, folder());
    EXPECT_TRUE(answer.ok) << answer.message;
    // The answer comes back before the events are complete, as the token follows later, so the
    // test waits for the third event before it looks at the order.
    ASSERT_TRUE(waitUntil([&] { return delegate.events.size() == 3; }));
    EXPECT_EQ(delegate.events[0], R"(push {"aps":{"alert":"hello","badge":2}})");
    EXPECT_EQ(delegate.events[1], "open quarlo://open?x=1");
    EXPECT_EQ(delegate.events[2], "token 4") << "the token is answered on a later turn";
}

TEST_F(ShellHostTest, ALaterCommandLineRefusesWhatItCannotUse) {
    ASSERT_TRUE(host().launch({}));
    // With "{}" in front the file is the limit plus 3 bytes long. Blanks after an object are still
    // valid JSON, so its size is the only reason to refuse it.
    const std::string big(platform::GtkApplicationHost::kPayloadFileLimit + 1, ' ');
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    // The file helper gives full paths, while missing.json is looked up in the folder. A directory
    // counts as no file. "abc" fails by its odd number of digits, "zz" has an even number but no
    // hexadecimal ones. Addresses of other schemes and plain paths get the answer that lists what
    // is accepted.
    const Case cases[] = {
        {{"--push", "missing.json"}, "no such file"},
        {{"--push", file("list.json", "[1,2]")}, "does not hold a JSON object"},
        {{"--push", file("broken.json", "{\"aps\":")}, "does not hold a JSON object"},
        {{"--push", file("big.json", "{}" + big)}, "too large"},
        {{"--push", folder()}, "no such file"},
        {{"--token", "abc"}, "pairs of hexadecimal digits"},
        {{"--token", "zz"}, "pairs of hexadecimal digits"},
        {{"--token"}, "needs a value"},
        {{"--device", "tablet"}, "only --push FILE"},
        {{"https://example.com/"}, "only --push FILE"},
        {{"/etc/passwd"}, "only --push FILE"},
    };
    for (const Case& c : cases) {
        const auto answer = host().receiveCommandLine(c.arguments, folder());
        EXPECT_FALSE(answer.ok) << c.arguments[0];
        // Only a part of the message is looked for, so the wording around it may change.
        EXPECT_NE(answer.message.find(c.expected), std::string::npos) << answer.message;
    }
    // A refused command line must leave no trace with the delegate. The call to front() runs only
    // if the check fails, and then the list is not empty.
    EXPECT_TRUE(delegate.events.empty()) << delegate.events.front();
}

TEST_F(ShellHostTest, OwnAddressesOpenThroughTheApplicationsOpenSignal) {
    // This test needs a real application, since it goes through the open signal. Without
    // G_APPLICATION_HANDLES_OPEN g_application_open would be refused; G_APPLICATION_NON_UNIQUE
    // keeps the application from handing its work to another instance.
    GtkApplication* application = gtk_application_new(
        "app.quarlo.shelltest",
        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_NON_UNIQUE));
    ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
    {
        // Hides the fixture's host within this block. The block's end takes down the subscription
        // and this host before the application is released below.
        platform::GtkApplicationHost host(application, linux().runLoop(), linux().notificationCenter());
        host.setOwnSchemes({"quarlo"});
        auto subscription = host.setDelegate(delegate);
        ASSERT_TRUE(host.launch({}));
        // QUARLO matches the scheme quarlo, and the delegate gets the address as it was typed.
        EXPECT_TRUE(host.receiveCommandLine({"QUARLO://top"}, folder()).ok);
        GFile* other = g_file_new_for_uri("https://example.com/");
        // Goes straight to the application, past the checks of receiveCommandLine, so the host has
        // to sort out foreign schemes when the signal arrives as well.
        g_application_open(G_APPLICATION(application), &other, 1, "");
        g_object_unref(other);
    }
    g_object_unref(application);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"open QUARLO://top"})
        << "only the app's own scheme opens it";
}

TEST_F(ShellHostTest, OutsideAddressesOpenOnlyForAllowedSchemes) {
    std::vector<std::string> launched;
    // The first handler agrees to whatever it is asked, so a refusal below is the host's own. The
    // second records the address instead of opening it.
    platform::LinuxApplicationHost::SchemeHandlers handlers{[](const std::string&) { return true; },
                                                            [&](const std::string& url) {
                                                                launched.push_back(url);
                                                                return true;
                                                            }};
    platform::GtkApplicationHost host(nullptr, linux().runLoop(), linux().notificationCenter(), handlers);
    EXPECT_TRUE(host.openURL("https://example.com/"));
    EXPECT_FALSE(host.openURL("file:///etc/passwd"));
    EXPECT_FALSE(host.openURL("quarlo://top")) << "its own scheme is no outside address";
    // The two refused addresses never got as far as the launching handler.
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.com/"});
}

}  // namespace
}  // namespace shelltest
