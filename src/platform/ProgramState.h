#pragma once

#include <functional>

namespace platform {

// Program-wide state (the system's singletons, caches kept for the run) registers a reset here when it is
// made, so that a test can start from a fresh program without one test's state leaking into the next.
class ProgramState {
  public:
    static void onReset(std::function<void()> reset);
    // Runs every registered reset, newest first, and forgets them.
    static void reset();
};

}  // namespace platform
