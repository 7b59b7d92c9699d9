#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A program run as a child with pipes on its standard input and output; its standard error stays the
// test's. Reads wait for the child's own output with a bound in real time, never by sleeping. The
// destructor ends a child that is still running.
class ChildProcess {
  public:
    // The child gets this process's environment with the given NAME=VALUE entries added or replaced.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    GPid pid() const { return pid_; }
    // The next line of the child's output without its line end; none when the output ended or the time
    // ran out first.
    std::optional<std::string> readLine(double maxSeconds);
    bool writeLine(const std::string& line) { return write(line + "\n"); }
    bool write(const std::string& text);
    void closeInput();
    // The exit status once the child has exited by itself within the time; none otherwise (the child is
    // then still running).
    std::optional<int> wait(double maxSeconds);
    // SIGTERM (SIGKILL when that is not enough), then the exit status (-1 when it did not exit normally).
    int terminate();
    // SIGKILL at once, as a crash or the system ending the program does, and waits until it is gone.
    void kill();

  private:
    // How long a terminated child may take to exit before it is killed.
    static constexpr double kTerminateSeconds = 10;

    bool fill(double deadline);
    std::optional<int> reap(bool block);
    std::optional<int> reapBefore(double deadline);

    GPid pid_ = 0;
    bool started_ = false;
    bool exited_ = false;
    int status_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool outputEnded_ = false;
};

// Seconds on a monotonic clock, for deadlines.
double monotonicSeconds();

}  // namespace testsupport
