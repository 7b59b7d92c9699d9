// The desktop tests' entry: GoogleTest on a display and a session bus of the run's own. Without a display
// a private Xvfb server is started for the run, on a display number it picks itself (-displayfd), so
// parallel test processes never collide. Listing the tests touches neither.

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool listsTests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    }
    return false;
}

// The servers go with the test process when it exits, however it exits. They are not ended before:
// a session bus that goes away while the process is still connected makes GLib end the process.
void endWithParent(gpointer) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Starts a server that writes one line on descriptor 3 when it is ready (Xvfb's display number,
// dbus-daemon's address); that line, or none when the server did not start.
std::optional<std::string> startServer(std::vector<const char*> argv) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    argv.push_back(nullptr);
    const gint sourceFds[] = {fds[1]};
    const gint targetFds[] = {3};
    // Started from this process itself, not through an intermediate one, so that it ends with this one;
    // never reaped, since it lives as long.
    GPid pid = 0;
    GError* error = nullptr;
    const gboolean spawned = g_spawn_async_with_pipes_and_fds(
        nullptr, argv.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL),
        endWithParent, nullptr, -1, -1, -1, sourceFds, targetFds, 1, &pid, nullptr, nullptr, nullptr, &error);
    close(fds[1]);
    if (!spawned) {
        std::fprintf(stderr, "desktop_tests: cannot start %s: %s\n", argv[0], error->message);
        g_error_free(error);
        close(fds[0]);
        return std::nullopt;
    }
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(fds[0]);
    if (line.empty())
        return std::nullopt;
    return line;
}

// A display of the tests' own, on a number Xvfb picks itself. Big enough for a tablet at scale 2 with
// room for dialogs beside it.
bool startDisplay() {
    const auto number = startServer(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "2304x2304x24", "-nolisten", "tcp", "-noreset"});
    if (number)
        g_setenv("DISPLAY", (":" + *number).c_str(), TRUE);
    return number.has_value();
}

// A session bus of the tests' own, so that nothing of the machine's session is touched and no bus is
// started on the display, which would go with it. Without dbus-daemon the tests run without a bus.
void startSessionBus() {
    const auto address = startServer({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address ? address->c_str() : "unix:path=/nonexistent/bus", TRUE);
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = listsTests(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    // The accessibility bridge would look for a session bus that tests do not have.
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    // The tests measure in pixels that are points; a desktop's own scale would double them.
    g_unsetenv("GDK_SCALE");
    // WebKit draws its pages without the GPU, which a virtual display does not have; the app started by
    // the smoke test inherits this.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    // Sound and pictures of GStreamer go nowhere, also when the program runs outside ctest.
    g_setenv("QUARLO_AUDIO_SINK", "fakesink", FALSE);
    g_setenv("QUARLO_VIDEO_SINK", "fakesink", FALSE);
    if (!hasDisplay() && !startDisplay()) {
        std::fprintf(stderr, "desktop_tests: no display and no Xvfb\n");
        return 1;
    }
    startSessionBus();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "desktop_tests: cannot open the display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
