/*
 * Spawns a program with GLib, talks to it over two pipes and collects its exit status. Output
 * gathers in buffer_ through fill(), and readLine() cuts lines from it, so bytes after a line end
 * wait for the next call. Each bounded wait turns its limit into one deadline on the monotonic
 * clock, so a retry after a signal does not extend it. An exit is recorded in reap(), which sets
 * exited_; kill() and terminate() test that flag first, because the system may give a reaped pid
 * to another process.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace testsupport {

namespace {

// Runs in the child before the program starts: a test or benchmark that dies leaves no server behind.
void endWithParent(gpointer) {
    // The setting survives the exec that follows. Linux ties it to the thread that spawned the
    // child, so that thread has to live as long as the child is needed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
    // The spawn call wants a null-terminated array of writable strings. The pointers refer into
    // this copy, so it must not change once they are taken.
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers;
    for (auto& argument : copy)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    gchar** envp = g_get_environ();
    for (const auto& entry : environment) {
        const auto equals = entry.find('=');
        // The first equals sign splits the entry, so "A=b=c" sets A to "b=c". An entry without one
        // is skipped.
        if (equals != std::string::npos)
            envp = g_environ_setenv(envp, entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, TRUE);
    }
    // A test that writes to a driver that has gone must see a failed write, not die of SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // Without G_SPAWN_DO_NOT_REAP_CHILD the exit status could not be collected with waitpid().
    // PATH is not searched, so the first argument has to be a path to the program.
    started_ = g_spawn_async_with_pipes(nullptr, pointers.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD,
                                        endWithParent, nullptr, &pid_, &in_, &out_, nullptr, nullptr);
    g_strfreev(envp);
}

ChildProcess::~ChildProcess() {
    if (started_ && !exited_)
        terminate();
    closeInput();
    if (out_ >= 0)
        close(out_);
    if (started_)
        g_spawn_close_pid(pid_);
}

// Makes one successful read at most and appends it to buffer_. False means that the deadline
// passed, the output ended or polling failed.
bool ChildProcess::fill(double deadline) {
    while (!outputEnded_) {
        const double left = deadline - monotonicSeconds();
        if (left <= 0)
            return false;
        pollfd fd{out_, POLLIN, 0};
        // Rounding up keeps the last fraction of a millisecond: 0.4 ms left polls for 1 ms, where
        // truncation would give 0 and end the wait early.
        const int ready = poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[65536];
        const ssize_t count = read(out_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            outputEnded_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }
    return false;
}

std::optional<std::string> ChildProcess::readLine(double maxSeconds) {
    if (!started_)
        return std::nullopt;
    const double deadline = monotonicSeconds() + maxSeconds;
    for (;;) {
        // The buffer is searched before any waiting, so a line already received is returned even
        // with a limit of 0. A last line without a line end stays in the buffer.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (!fill(deadline))
            return std::nullopt;
    }
}

bool ChildProcess::write(const std::string& text) {
    if (in_ < 0)
        return false;
    std::size_t written = 0;
    // A pipe may accept just part of the text, so the loop goes on from what was written. After a
    // false result the child may have received a beginning of it.
    while (written < text.size()) {
        const ssize_t count = ::write(in_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

std::optional<int> ChildProcess::reap(bool block) {
    if (exited_)
        return status_;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // With WNOHANG, waitpid() returns 0 while the child still runs, which ends here as no status.
    if (done != pid_)
        return std::nullopt;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

// Waits on a process descriptor of the child, which becomes readable when the child exits.
std::optional<int> ChildProcess::reapBefore(double deadline) {
    if (exited_)
        return status_;
    // Through syscall(): the C library's own wrapper lacks C linkage in Debian 12's headers.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (descriptor < 0)
        return reap(false);
    for (;;) {
        const double left = deadline - monotonicSeconds();
        pollfd fd{descriptor, POLLIN, 0};
        const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(std::ceil(left * 1000))) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // Readiness and a timeout both end in one last reap(false), so a child that exits right at
        // the deadline is still noticed.
        break;
    }
    close(descriptor);
    return reap(false);
}

std::optional<int> ChildProcess::wait(double maxSeconds) {
    if (!started_)
        return std::nullopt;
    return reapBefore(monotonicSeconds() + maxSeconds);
}

void ChildProcess::kill() {
    if (!started_ || exited_)
        return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

int ChildProcess::terminate() {
    if (!started_ || exited_)
        return status_;
    ::kill(pid_, SIGTERM);
    if (const auto status = reapBefore(monotonicSeconds() + kTerminateSeconds))
        return *status;
    ::kill(pid_, SIGKILL);
    return reap(true).value_or(-1);
}

}  // namespace testsupport
