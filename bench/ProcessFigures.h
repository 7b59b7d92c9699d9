#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// What the desktop benchmark reads of the programs it runs, from /proc, and how it touches their
// windows, through the X server (XTest), as a player's mouse would.
namespace bench {

// Seconds of processor time the process has used so far, user and system.
double processorSeconds(pid_t pid);
// The resident set of the process, in kilobytes (VmRSS).
long residentKilobytes(pid_t pid);
// The pages only this process holds (private, clean and dirty), in kilobytes: its resident set without
// what it shares with other programs, such as the libraries both the app and the browser map.
long privateKilobytes(pid_t pid);
// The processes whose parent is the given one (WebKit's web and network processes of a program).
std::vector<pid_t> childrenOf(pid_t pid);

// A click at a point of the top-level window of the class (the program's name), in pixels of the window;
// false when there is no such window.
bool clickWindow(const std::string& className, int x, int y);

}  // namespace bench
