#pragma once

#include <deque>
#include <optional>
#include <utility>

// First-in, first-out use of a double-ended queue: objects join at the back and leave from the front.
class QueueAdditions {
  public:
    QueueAdditions() = delete;

    template <typename T>
    static void enqueue(std::deque<T>& queue, T object) {
        queue.push_back(std::move(object));
    }

    // The first object, removed from the queue; none for an empty queue, which callers never dequeue.
    template <typename T>
    static std::optional<T> dequeue(std::deque<T>& queue) {
        if (queue.empty())
            return std::nullopt;
        std::optional<T> first(std::move(queue.front()));
        queue.pop_front();
        return first;
    }
};
