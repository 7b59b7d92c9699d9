/*
 * Keeps a lock-guarded list of callbacks and runs it newest first, so that a value goes before the
 * older ones it may have been built on.
 */
#include "platform/ProgramState.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {
std::mutex& resetLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void ProgramState::onReset(std::function<void()> reset) {
    std::lock_guard guard(resetLock());
    resets().push_back(std::move(reset));
}

void ProgramState::reset() {
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard guard(resetLock());
        // The list is taken out before it runs, so a callback may register again without deadlock;
        // that registration waits for the next reset.
        pending.swap(resets());
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        (*it)();
}

}  // namespace platform
