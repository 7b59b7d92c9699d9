#pragma once

#include <memory>
#include <utility>

namespace platform::ui {

// Lives inside an object and tells callbacks whether that object still exists. Animation completions,
// posted work and timers outlive the screen that started them; wrapping them makes a released screen
// silently miss its callback instead of being called on freed memory.
class WeakGuard {
  public:
    WeakGuard() : token_(std::make_shared<char>(0)) {}
    // A copied object is a different object: it gets a token of its own.
    WeakGuard(const WeakGuard&) : WeakGuard() {}
    WeakGuard& operator=(const WeakGuard&) { return *this; }

    std::weak_ptr<const void> token() const { return token_; }

    // The function, called only while the guarded object exists; its result, if any, is dropped.
    template <typename Function>
    auto wrap(Function function) const {
        return [weak = std::weak_ptr<const void>(token_), function = std::move(function)](auto&&... args) {
            if (!weak.expired())
                function(std::forward<decltype(args)>(args)...);
        };
    }

  private:
    std::shared_ptr<const char> token_;
};

}  // namespace platform::ui
