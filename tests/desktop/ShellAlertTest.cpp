// Alerts as modal dialogs: only a click on a button is a tap; Escape and closing are nothing.

#include <gdk/gdkkeysyms.h>

#include "ShellTestSupport.h"
#include "platform/gtk/GtkAlertPresenter.h"

namespace shelltest {
namespace {

// Ties a presenter to the shell's window, so that an alert shown through the model's alert center
// gets a dialog that can be found by the alert's id. The presenter goes in TearDown, before the
// base class is destroyed.
class ShellAlertTest : public ShellTest {
  protected:
    void SetUp() override {
        showShell();
        presenter_ = std::make_unique<platform::GtkAlertPresenter>(alerts(), shell().window());
    }
    void TearDown() override { presenter_.reset(); }

    platform::AlertCenter& alerts() { return linux().alertCenter(); }
    platform::GtkAlertPresenter& presenter() { return *presenter_; }

    GtkWidget* shownDialog(platform::AlertId id) {
        // The dialog has to exist as soon as the alert has been shown; only its appearance on
        // screen is waited for. The null check inside the wait turns a missing dialog into a
        // failure instead of a crash.
        GtkWidget* dialog = presenter().dialogFor(id);
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] { return dialog && gtk_widget_get_mapped(dialog); }));
        return dialog;
    }

    // Waits until the dialog has the focus, so that keys reach it.
    bool focused(GtkWidget* dialog) {
        return waitUntil([&] { return gtk_window_is_active(GTK_WINDOW(dialog)); });
    }

    // Every way out of a dialog that is no button: each arrives at the dialog, and the alert stays.
    void expectNothingButButtonsCloses(platform::AlertId id) {
        GtkWidget* dialog = shownDialog(id);
        int closeRequests = 0;
        // The swapped connection passes the counter as the first argument, which lets a lambda
        // without captures count the responses. A button click would arrive by the same signal,
        // but this helper makes none.
        const gulong handler = g_signal_connect_swapped(
            dialog, "response", G_CALLBACK(+[](int* count) { ++*count; }), &closeRequests);
        ASSERT_TRUE(focused(dialog));
        // Escape ends up nowhere; the key's release that follows shows it has been handled.
        bool released = false;
        const gulong keys = g_signal_connect_swapped(dialog, "key-release-event", G_CALLBACK(+[](bool* flag) {
                                                         *flag = true;
                                                         // FALSE lets the release go on to the dialog's other
                                                         // handlers, so watching it changes nothing.
                                                         return FALSE;
                                                     }),
                                                     &released);
        ASSERT_TRUE(pressAndReleaseKey(GDK_KEY_Escape));
        ASSERT_TRUE(waitUntil([&] { return released; }));
        EXPECT_EQ(closeRequests, 0) << "Escape does not even ask to close";
        // The window manager's close and the dialog's own close binding each ask with a close response.
        gtk_window_close(GTK_WINDOW(dialog));
        ASSERT_TRUE(waitUntil([&] { return closeRequests == 1; }));
        g_signal_emit_by_name(dialog, "close");
        ASSERT_TRUE(waitUntil([&] { return closeRequests == 2; }));
        EXPECT_TRUE(alerts().isShowing(id));
        // The alert keeps the very same widget; a dialog closed and built anew would fail here.
        EXPECT_EQ(presenter().dialogFor(id), dialog);
        EXPECT_TRUE(gtk_widget_get_visible(dialog));
        // Both handlers point at locals of this function while the dialog lives on, so they have
        // to go before it returns.
        g_signal_handler_disconnect(dialog, handler);
        g_signal_handler_disconnect(dialog, keys);
    }

  private:
    std::unique_ptr<platform::GtkAlertPresenter> presenter_;
};

TEST_F(ShellAlertTest, AButtonClickRunsTheCallbackWithItsIndex) {
    std::vector<int> tapped;
    const auto id =
        alerts().show("Title", "Message", {"No", "Yes"}, [&](int index) { tapped.push_back(index); });
    GtkWidget* dialog = shownDialog(id);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), shell().window());
    // The response id is the button's index: 1 is the second title, "Yes", and the callback
    // receives the same 1.
    GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1);
    ASSERT_NE(yes, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(yes)), "Yes");
    ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_mapped(yes); }));

    ASSERT_TRUE(clickWidgetCentre(yes));
    ASSERT_TRUE(waitUntil([&] { return !tapped.empty(); }));
    EXPECT_EQ(tapped, std::vector<int>{1});
    EXPECT_FALSE(alerts().isShowing(id));
    EXPECT_EQ(presenter().dialogFor(id), nullptr);
}

TEST_F(ShellAlertTest, EscapeAndClosingAreNoButtonTaps) {
    int taps = 0;
    const auto id = alerts().show("Title", "Message", {"OK"}, [&](int) { ++taps; });
    // One Escape and two requests to close pass through here, and the alert is still up afterwards
    // with taps at 0.
    expectNothingButButtonsCloses(id);
    EXPECT_EQ(taps, 0);
}

TEST_F(ShellAlertTest, AButtonlessNoticeStaysUntilTheAppDismissesIt) {
    const auto id = alerts().show("", "データ取得中・・・", {});
    expectNothingButButtonsCloses(id);
    GtkWidget* dialog = presenter().dialogFor(id);
    bool gone = false;
    g_signal_connect_swapped(dialog, "destroy", G_CALLBACK(+[](bool* flag) { *flag = true; }), &gone);
    alerts().dismiss(id);
    // Checked without a wait: the dialog is destroyed within dismiss itself. Its handler goes with
    // it and needs no disconnecting.
    EXPECT_TRUE(gone);
    EXPECT_EQ(presenter().dialogFor(id), nullptr);
}

TEST_F(ShellAlertTest, TheMessageIsLeftAlignedWhenTheModelSaysSo) {
    const auto id = alerts().show("Title", "line one\nline two", {"OK"});
    GtkLabel* message = presenter().messageLabelFor(id);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(gtk_label_get_text(message), "line one\nline two");
    EXPECT_EQ(gtk_label_get_justify(message), GTK_JUSTIFY_CENTER);
    // The label is already built at this point, so the presenter has to change the existing
    // widget, and does so within the call.
    alerts().setMessageLeftAligned(id, true);
    EXPECT_EQ(gtk_label_get_justify(message), GTK_JUSTIFY_LEFT);
    // Justification only lines the rows up with one another; an xalign of 0 is what puts the text
    // at the label's left edge.
    EXPECT_FLOAT_EQ(gtk_label_get_xalign(message), 0.0f);
}

TEST_F(ShellAlertTest, OnlyTheFrontAlertIsOnScreen) {
    // The alert shown last is in front. The earlier one keeps its dialog, but hidden, and comes
    // back once the front one is answered.
    const auto first = alerts().show("First", "", {"OK"});
    const auto second = alerts().show("Second", "", {"OK"});
    shownDialog(second);
    EXPECT_FALSE(gtk_widget_get_visible(presenter().dialogFor(first)));

    // Answers through the model, with no click involved, so the presenter has to follow a change
    // it did not start.
    ASSERT_TRUE(alerts().tapFrontButton(0));
    EXPECT_EQ(presenter().dialogFor(second), nullptr);
    shownDialog(first);
}

}  // namespace
}  // namespace shelltest
