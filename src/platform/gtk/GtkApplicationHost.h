#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LinuxApplicationHost.h"

namespace platform {

// The application host of the desktop, on a GtkApplication that runs once per user: a second start of
// the app hands its command line to the running one. The life cycle follows the app's window: its focus
// is becoming active and resigning, iconifying it is going to the background and back. Addresses of the
// app's own schemes open it through the application's "open" signal; a second command line may bring a
// push payload (--push FILE) or the push service's device token (--token HEX). The icon badge shows in
// the window's title. Addresses outside open as on the Linux host: http, https and registered schemes.
class GtkApplicationHost : public LinuxApplicationHost {
  public:
    // How long the app stays active after its windows lost the focus, so that the focus passing from
    // the window to one of its own dialogs (an alert) is no resigning.
    static constexpr guint kResignDelayMilliseconds = 150;
    // A payload file larger than this is refused rather than read.
    static constexpr gsize kPayloadFileLimit = 64 * 1024;

    GtkApplicationHost(GtkApplication* application, RunLoop& loop, NotificationCenter& notifications,
                       SchemeHandlers handlers = SchemeHandlers::gio());
    ~GtkApplicationHost() override;

    GtkApplication* application() const { return application_; }
    // The schemes whose addresses open this app ("quarlo"), compared in lower case.
    void setOwnSchemes(const std::vector<std::string>& schemes);
    bool isOwnUrl(const std::string& url) const;

    // Follows the window's focus and iconified state and shows the badge after the title.
    void attachWindow(GtkWindow* window, std::string title);
    // Looks at the focus now: the app becomes active when one of its windows has it (after the launch,
    // which may come when the window has the focus already), and resigns soon after none has.
    void followFocus();

    struct CommandLineAnswer {
        bool ok = true;
        std::string message;  // for the standard error of the command line that asked
    };
    // A command line of a later start of the app: "--push FILE" (a JSON object; a relative path is
    // taken from the given folder), "--token HEX" and addresses of the app's own scheme. Nothing else
    // can change the running app; such arguments are refused in the answer and the rest still applies.
    CommandLineAnswer receiveCommandLine(const std::vector<std::string>& arguments,
                                         const std::string& folder);

    // Pairs of hexadecimal digits as bytes; none for anything else.
    static std::optional<Bytes> parseToken(const std::string& hex);
    // The text of a payload file when it is a JSON object of acceptable size; else an error text.
    struct PayloadFile {
        std::optional<std::string> json;
        std::string error;
    };
    static PayloadFile readPayloadFile(const std::string& path, const std::string& folder);

  private:
    static void opened(GApplication* application, GFile** files, gint count, gchar* hint, gpointer self);
    static void activeChanged(GObject* window, GParamSpec*, gpointer self);
    static gboolean stateChanged(GtkWidget* window, GdkEventWindowState* event, gpointer self);
    static gboolean resignLater(gpointer self);
    static void windowGone(GtkWidget* window, gpointer self);
    bool anyWindowActive() const;
    void watchDialogs();
    void showTitle();
    void detachWindow();

    GtkApplication* application_;
    GtkWindow* window_ = nullptr;
    std::string title_;
    std::vector<std::string> ownSchemes_;
    bool iconified_ = false;
    guint resignTimer_ = 0;
    Subscription badgeObserver_;
};

}  // namespace platform
