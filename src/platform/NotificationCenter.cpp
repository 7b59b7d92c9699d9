#include "platform/NotificationCenter.h"

namespace platform {

Subscription NotificationCenter::addObserver(const std::string& name, std::function<void()> callback) {
    return observers_[name].subscribe(std::move(callback));
}

void NotificationCenter::postNotification(const std::string& name) {
    auto it = observers_.find(name);
    if (it == observers_.end())
        return;
    // A copy keeps the list alive even when an observer's callback posts or subscribes again.
    SubscriberList<> list = it->second;
    list.call();
}

}  // namespace platform
