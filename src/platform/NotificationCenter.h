#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/Subscription.h"

namespace platform {

// The default notification centre: named notifications without user info, delivered synchronously to
// every observer of the name, in the order they subscribed.
class NotificationCenter {
  public:
    Subscription addObserver(const std::string& name, std::function<void()> callback);
    void postNotification(const std::string& name);

  private:
    std::map<std::string, SubscriberList<>> observers_;
};

}  // namespace platform
