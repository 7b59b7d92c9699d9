#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.h"

namespace platform {

using AlertId = std::uint64_t;

// An alert as the window shows it. Buttons are in index order: the cancel button, when there is one,
// is index 0.
struct Alert {
    AlertId id = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    bool messageLeftAligned = false;
};

// The alerts on screen, oldest first; the last one is in front. Only a button tap runs an alert's
// callback: dismissing an alert from code never does. A button-less alert can only go by dismiss().
class AlertCenter {
  public:
    using ButtonCallback = std::function<void(int buttonIndex)>;

    AlertId show(std::string title, std::string message, std::vector<std::string> buttons,
                 ButtonCallback onButton = {});
    // Removes the alert without running its callback; an alert that is gone already is ignored.
    void dismiss(AlertId id);
    // A tap on a button of a shown alert: runs its callback, then removes the alert. False when the alert
    // is not shown or has no such button.
    bool tapButton(AlertId id, int buttonIndex);
    // A tap on a button of the front alert.
    bool tapFrontButton(int buttonIndex);
    void setMessageLeftAligned(AlertId id, bool leftAligned);

    bool isShowing(AlertId id) const;
    const std::vector<Alert>& alerts() const { return alerts_; }
    // Called after every change of the stack (the desktop shell mirrors it).
    Subscription observeChanges(std::function<void()> changed);
    // Called with each alert that comes (shown true) or goes (false), before the change observers, so
    // that a log of the alerts costs the same for every change however many alerts are up.
    Subscription observeComingAndGoing(std::function<void(const Alert& alert, bool shown)> observer);

  private:
    void changed();
    // The position of a shown alert; the stack is in the order of the ids, which only grow.
    std::optional<std::size_t> indexOf(AlertId id) const;

    std::vector<Alert> alerts_;
    std::vector<ButtonCallback> callbacks_;
    AlertId nextId_ = 1;
    SubscriberList<> observers_;
    SubscriberList<const Alert&, bool> comingAndGoing_;
};

}  // namespace platform
