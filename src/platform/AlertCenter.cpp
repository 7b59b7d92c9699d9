#include "platform/AlertCenter.h"

namespace platform {

AlertId AlertCenter::show(std::string title, std::string message, std::vector<std::string> buttons,
                          ButtonCallback onButton) {
    Alert alert{nextId_++, std::move(title), std::move(message), std::move(buttons), false};
    alerts_.push_back(alert);
    callbacks_.push_back(std::move(onButton));
    changed();
    return alert.id;
}

void AlertCenter::dismiss(AlertId id) {
    for (size_t i = 0; i < alerts_.size(); ++i) {
        if (alerts_[i].id != id)
            continue;
        alerts_.erase(alerts_.begin() + static_cast<long>(i));
        callbacks_.erase(callbacks_.begin() + static_cast<long>(i));
        changed();
        return;
    }
}

bool AlertCenter::tapButton(AlertId id, int buttonIndex) {
    for (size_t i = 0; i < alerts_.size(); ++i) {
        if (alerts_[i].id != id)
            continue;
        if (buttonIndex < 0 || buttonIndex >= static_cast<int>(alerts_[i].buttons.size()))
            return false;
        // The callback may show or dismiss alerts, so it runs on a copy and the tapped alert is looked up
        // again before it is removed.
        ButtonCallback callback = callbacks_[i];
        if (callback)
            callback(buttonIndex);
        dismiss(id);
        return true;
    }
    return false;
}

bool AlertCenter::tapFrontButton(int buttonIndex) {
    if (alerts_.empty())
        return false;
    return tapButton(alerts_.back().id, buttonIndex);
}

void AlertCenter::setMessageLeftAligned(AlertId id, bool leftAligned) {
    for (auto& alert : alerts_)
        if (alert.id == id) {
            alert.messageLeftAligned = leftAligned;
            changed();
        }
}

bool AlertCenter::isShowing(AlertId id) const {
    for (const auto& alert : alerts_)
        if (alert.id == id)
            return true;
    return false;
}

Subscription AlertCenter::observeChanges(std::function<void()> callback) {
    return observers_.subscribe(std::move(callback));
}

void AlertCenter::changed() {
    observers_.call();
}

}  // namespace platform
