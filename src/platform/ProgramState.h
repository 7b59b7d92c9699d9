#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

// Program-wide state (the system's singletons, caches kept for the run) registers a reset here when it is
// made, so that a test can start from a fresh program without one test's state leaking into the next.
class ProgramState {
  public:
    static void onReset(std::function<void()> reset);
    // Runs every registered reset, newest first, and forgets them.
    static void reset();
};

// One program-wide value: made on first use, dropped by ProgramState::reset, and made afresh by the
// next use after that. Declare a slot at namespace scope with constinit; it needs no construction at
// run time, so a use from any static's constructor finds it ready.
//
// The value is held by a shared_ptr, so a value that hands out shared_ptrs to itself
// (enable_shared_from_this) keeps working, and holders of those outlive a reset safely.
template <typename T>
class ProgramSlot {
  public:
    constexpr ProgramSlot() = default;
    ProgramSlot(const ProgramSlot&) = delete;
    ProgramSlot& operator=(const ProgramSlot&) = delete;

    // The value; the first use after a reset makes it with make(), which gives a std::shared_ptr<T> or
    // a std::unique_ptr<T> that is never empty. Later uses ignore make.
    template <typename Make>
    T& get(Make&& make) {
        std::lock_guard guard(lock_);
        if (!value_) {
            value_ = std::shared_ptr<T>(std::forward<Make>(make)());
            ProgramState::onReset([this] { drop(); });
        }
        return *value_;
    }
    // The value, made by its default constructor on the first use after a reset.
    T& get() {
        return get([] { return std::make_shared<T>(); });
    }
    // The value when it is made, else null; never makes it.
    T* find() {
        std::lock_guard guard(lock_);
        return value_.get();
    }

  private:
    // The value is released outside the lock, so that its destructor may use other slots, or this one.
    void drop() {
        std::shared_ptr<T> dropped;
        {
            std::lock_guard guard(lock_);
            dropped = std::move(value_);
        }
    }

    std::mutex lock_;
    std::shared_ptr<T> value_;
};

}  // namespace platform
