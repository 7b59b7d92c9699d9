/*
 * Turns GTK events into the app's life cycle and takes in what later starts of the app hand over.
 * Focus changes of the top-level windows, with a short timer, lead to becomeActive or
 * resignActive, while iconifying the attached window and restoring it lead to enterBackground and
 * enterForeground. Addresses reach receiveOpenUrl through the "open" signal or, without a
 * GtkApplication, straight from receiveCommandLine, which also delivers push payloads and device
 * tokens. Signals and the timer carry a bare pointer to the host, so they must be undone before it
 * goes.
 */
#include "platform/gtk/GtkApplicationHost.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

// The value under this key is the host that watches the window: it prevents a second connection
// and lets detachWindow find the windows to release.
constexpr const char* kWatchKey = "quarlo-application-host";

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

}  // namespace

GtkApplicationHost::GtkApplicationHost(GtkApplication* application, RunLoop& loop,
                                       NotificationCenter& notifications, SchemeHandlers handlers)
    : LinuxApplicationHost(loop, notifications, std::move(handlers)), application_(application) {
    if (application_) {
        g_object_ref(application_);
        g_signal_connect(application_, "open", G_CALLBACK(opened), this);
    }
    badgeObserver_ = observeApplicationIconBadgeNumber([this](int) { showTitle(); });
}

GtkApplicationHost::~GtkApplicationHost() {
    badgeObserver_.reset();
    detachWindow();
    if (application_) {
        g_signal_handlers_disconnect_by_data(application_, this);
        g_object_unref(application_);
    }
}

void GtkApplicationHost::setOwnSchemes(const std::vector<std::string>& schemes) {
    ownSchemes_.clear();
    for (const auto& scheme : schemes)
        ownSchemes_.push_back(lower(scheme));
}

bool GtkApplicationHost::isOwnUrl(const std::string& url) const {
    const auto scheme = schemeOf(url);
    // The list is in lower case and the match is exact, so Quarlo given to setOwnSchemes matches
    // quarlo from schemeOf. An address without a scheme is not the app's own.
    return scheme && std::find(ownSchemes_.begin(), ownSchemes_.end(), *scheme) != ownSchemes_.end();
}

void GtkApplicationHost::attachWindow(GtkWindow* window, std::string title) {
    // Drops the signals, timer and reference of an earlier window, so that attaching again does
    // not leave two sets.
    detachWindow();
    window_ = window;
    title_ = std::move(title);
    g_object_ref(window_);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(stateChanged), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(windowGone), this);
    showTitle();
    followFocus();
}

void GtkApplicationHost::detachWindow() {
    // A timer left running would call resignLater on a host that may be gone.
    if (resignTimer_) {
        g_source_remove(resignTimer_);
        resignTimer_ = 0;
    }
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        // Only windows marked by this host are touched. The mark goes too, so that watchDialogs
        // can connect them again after the next attach.
        if (g_object_get_data(G_OBJECT(item->data), kWatchKey) == this) {
            g_signal_handlers_disconnect_by_data(item->data, this);
            g_object_set_data(G_OBJECT(item->data), kWatchKey, nullptr);
        }
    }
    g_list_free(toplevels);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_object_unref(window_);
        window_ = nullptr;
    }
}

void GtkApplicationHost::windowGone(GtkWidget*, gpointer self) {
    static_cast<GtkApplicationHost*>(self)->detachWindow();
}

// Every window of the process counts, so that the focus passing to one of the app's dialogs keeps it
// active; new windows are watched as soon as the focus moves.
void GtkApplicationHost::watchDialogs() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GObject* window = G_OBJECT(item->data);
        if (g_object_get_data(window, kWatchKey))
            continue;
        g_object_set_data(window, kWatchKey, this);
        g_signal_connect(window, "notify::is-active", G_CALLBACK(activeChanged), this);
    }
    g_list_free(toplevels);
}

bool GtkApplicationHost::anyWindowActive() const {
    bool active = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item && !active; item = item->next)
        active = gtk_window_is_active(GTK_WINDOW(item->data));
    g_list_free(toplevels);
    return active;
}

void GtkApplicationHost::activeChanged(GObject*, GParamSpec*, gpointer self) {
    static_cast<GtkApplicationHost*>(self)->followFocus();
}

void GtkApplicationHost::followFocus() {
    watchDialogs();
    if (anyWindowActive()) {
        // The focus came back in time: if it is lost at 0 ms and a dialog gains it at 40 ms, the
        // 150 ms timer is removed and the app has not resigned.
        if (resignTimer_) {
            g_source_remove(resignTimer_);
            resignTimer_ = 0;
        }
        // While the attached window is iconified, a focused dialog does not make the app active;
        // stateChanged calls followFocus again once the window is back.
        if (!iconified_)
            becomeActive();
        return;
    }
    // One timer runs at a time, and only from the active state; further focus changes that leave
    // no window active do not extend the wait.
    if (!resignTimer_ && applicationState() == ApplicationState::Active)
        resignTimer_ = g_timeout_add(kResignDelayMilliseconds, resignLater, this);
}

gboolean GtkApplicationHost::resignLater(gpointer self) {
    auto* host = static_cast<GtkApplicationHost*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared; otherwise detachWindow or
    // followFocus would later remove an id that no longer exists.
    host->resignTimer_ = 0;
    if (!host->anyWindowActive())
        host->resignActive();
    return G_SOURCE_REMOVE;
}

gboolean GtkApplicationHost::stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* host = static_cast<GtkApplicationHost*>(self);
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED))
        return FALSE;
    host->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (host->iconified_) {
        host->enterBackground();
    } else {
        host->enterForeground();
        // iconified_ is already false here, so followFocus can make the app active if a window has
        // the focus.
        host->followFocus();
    }
    return FALSE;
}

void GtkApplicationHost::showTitle() {
    if (!window_)
        return;
    const int badge = applicationIconBadgeNumber();
    // The title Inbox with badge 3 becomes Inbox (3); with a badge of 0 or less the plain title
    // returns.
    const std::string title = badge > 0 ? title_ + " (" + std::to_string(badge) + ")" : title_;
    gtk_window_set_title(window_, title.c_str());
}

void GtkApplicationHost::opened(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
    auto* host = static_cast<GtkApplicationHost*>(self);
    for (gint i = 0; i < count; ++i) {
        gchar* uri = g_file_get_uri(files[i]);
        const std::string url = uri ? uri : "";
        g_free(uri);
        if (host->isOwnUrl(url))
            host->receiveOpenUrl(url);
    }
}

std::optional<Bytes> GtkApplicationHost::parseToken(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const char* begin = hex.data() + i;
        const auto [last, error] = std::from_chars(begin, begin + 2, value, 16);
        // from_chars stops at the first character that is no digit, so 1g parses as 1 but last
        // falls short of the pair's end. A full token such as 0aff gives the two bytes 0a and ff.
        if (error != std::errc() || last != begin + 2)
            return std::nullopt;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

GtkApplicationHost::PayloadFile GtkApplicationHost::readPayloadFile(const std::string& path,
                                                                    const std::string& folder) {
    gchar* resolved = g_path_is_absolute(path.c_str()) || folder.empty()
                          ? g_strdup(path.c_str())
                          : g_build_filename(folder.c_str(), path.c_str(), nullptr);
    const std::string full = resolved;
    g_free(resolved);
    // The size is looked at first, so that a device or a huge file never holds up the running app.
    GStatBuf info;
    if (g_stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {std::nullopt, "--push: no such file: " + full};
    // A file of 65536 bytes still passes; one of 65537 is refused.
    if (static_cast<gsize>(info.st_size) > kPayloadFileLimit)
        return {std::nullopt, "--push: the file is too large: " + full};
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(full.c_str(), &text, &length, nullptr))
        return {std::nullopt, "--push: the file cannot be read: " + full};
    std::string json(text, length);
    g_free(text);
    // With false as the last argument, a syntax error gives a discarded value instead of an
    // exception. Valid JSON that is an array or a number is refused as well.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return {std::nullopt, "--push: the file does not hold a JSON object: " + full};
    return {std::move(json), ""};
}

GtkApplicationHost::CommandLineAnswer GtkApplicationHost::receiveCommandLine(
    const std::vector<std::string>& arguments, const std::string& folder) {
    CommandLineAnswer answer;
    // Collects the errors instead of returning, so one bad argument does not stop the rest; once
    // false, ok stays false.
    auto refuse = [&answer](const std::string& why) {
        answer.ok = false;
        answer.message += why + "\n";
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takesValue = argument == "--push" || argument == "--token";
        // Checked before ++i reads the value, so --push at the end of the line does not index past
        // the vector. Whatever follows counts as the value, even --token.
        if (takesValue && i + 1 >= arguments.size()) {
            refuse(argument + " needs a value");
        } else if (argument == "--push") {
            const PayloadFile payload = readPayloadFile(arguments[++i], folder);
            if (!payload.json)
                refuse(payload.error);
            else if (!receiveRemoteNotification(*payload.json))
                refuse("--push: the app has not started yet");
        } else if (argument == "--token") {
            if (const auto token = parseToken(arguments[++i]))
                deliverDeviceToken(*token);
            else
                refuse("--token needs pairs of hexadecimal digits");
        } else if (isOwnUrl(argument) && application_) {
            // Goes through the application, so that the address arrives in opened like one that
            // the desktop sends.
            GFile* file = g_file_new_for_uri(argument.c_str());
            g_application_open(G_APPLICATION(application_), &file, 1, "");
            g_object_unref(file);
        } else if (isOwnUrl(argument)) {
            receiveOpenUrl(argument);
        } else {
            refuse("the running app takes only --push FILE, --token HEX and its own addresses, not " +
                   argument);
        }
    }
    return answer;
}

}  // namespace platform
