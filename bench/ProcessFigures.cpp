/*
 * Reads processor time, memory and parentage of processes from /proc, and clicks in a window
 * through XTest. Each call reads afresh and keeps nothing between calls. The /proc readers give 0
 * or an empty list for a process they cannot read, so a caller cannot tell that from a true zero.
 * A click first walks the window tree for its target, then turns the window's coordinates into
 * screen coordinates.
 */
#include "ProcessFigures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// The fields of /proc/PID/stat after the command's closing parenthesis, which may hold spaces itself.
std::vector<std::string> statFields(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    // The command may hold a ")" too, so the last one ends it. Skipping it and the space after it
    // makes the process state field 0.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(text.substr(close + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// The shown top level of the class with the largest area, and where it lies on the screen.
struct Found {
    Window window = 0;
    long area = 0;
    int x = 0;
    int y = 0;
};

// Matches the instance name (res_name), not the class part of the hint. A window manager may put a
// program's window inside its own frame, so the walk goes below the root's direct children. On
// equal areas the first window found stays.
void search(Display* display, Window window, const std::string& className, Found& found) {
    XWindowAttributes attributes{};
    XClassHint hint{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XGetClassHint(display, window, &hint)) {
        const bool named = hint.res_name && className == hint.res_name;
        XFree(hint.res_name);
        XFree(hint.res_class);
        const long area = static_cast<long>(attributes.width) * attributes.height;
        if (named && area > found.area) {
            Window child = 0;
            found = {window, area, 0, 0};
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &found.x, &found.y,
                                  &child);
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        search(display, children[i], className, found);
    if (children)
        XFree(children);
}

}  // namespace

double processorSeconds(pid_t pid) {
    const auto fields = statFields(pid);
    // utime and stime are the 14th and 15th fields of the whole line, the 12th and 13th after the name.
    if (fields.size() < 13)
        return 0;
    const double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    // With 100 ticks a second, 230 user and 20 system ticks give 2.5 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

long privateKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    long total = 0;
    // Adds both lines: 1200 kB clean and 3400 kB dirty give 4600.
    for (std::string line; std::getline(file, line);)
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t candidate = static_cast<pid_t>(std::atol(entry->d_name));
        // Names that are not numbers, such as "self", turn into 0 and are skipped.
        if (candidate <= 0)
            continue;
        const auto fields = statFields(candidate);
        // The parent is the 4th field of the line, the 2nd after the name.
        if (fields.size() > 1 && std::atol(fields[1].c_str()) == pid)
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}

bool clickWindow(const std::string& className, int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Found found;
    search(display, DefaultRootWindow(display), className, found);
    if (found.window) {
        // The pointer must move before the button goes down, as a press lands where the pointer
        // is. A window at 300,200 and a point 20,10 give 320,210.
        XTestFakeMotionEvent(display, -1, found.x + x, found.y + y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }
    XCloseDisplay(display);
    return found.window != 0;
}

}  // namespace bench
