#pragma once

#include <memory>

namespace platform::ui {

// A pointer that reads as null once its object is gone, for objects that carry a WeakGuard (views and
// view controllers). Nothing is kept alive by it.
template <typename T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(T* object, std::weak_ptr<const void> token) : object_(object), token_(std::move(token)) {}

    T* get() const { return token_.expired() ? nullptr : object_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The object it was made for, alive or not; only for comparing identities.
    const T* address() const { return object_; }

  private:
    T* object_ = nullptr;
    std::weak_ptr<const void> token_;
};

}  // namespace platform::ui
