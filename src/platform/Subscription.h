#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Ends an observation when it goes: a released observer is never called back.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto end = std::exchange(end_, nullptr))
            end();
    }
    bool active() const { return static_cast<bool>(end_); }

  private:
    std::function<void()> end_;
};

// A list of callbacks handing out Subscriptions. Calling is safe while callbacks subscribe or end
// their subscriptions; one that ends during a call is not called after that. The list may go before
// its subscriptions do.
template <typename... Args>
class SubscriberList {
  public:
    SubscriberList() : state_(std::make_shared<State>()) {}

    Subscription subscribe(std::function<void(Args...)> callback) {
        const std::uint64_t id = state_->nextId++;
        state_->entries.push_back({id, std::make_shared<std::function<void(Args...)>>(std::move(callback))});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
        });
    }

    void call(Args... args) const {
        auto snapshot = state_->entries;
        for (const auto& entry : snapshot) {
            const bool stillThere = std::any_of(state_->entries.begin(), state_->entries.end(),
                                                [&](const Entry& e) { return e.id == entry.id; });
            if (stillThere)
                (*entry.callback)(args...);
        }
    }

    bool empty() const { return state_->entries.empty(); }

  private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<std::function<void(Args...)>> callback;
    };
    struct State {
        std::vector<Entry> entries;
        std::uint64_t nextId = 1;
    };
    std::shared_ptr<State> state_;
};

}  // namespace platform
