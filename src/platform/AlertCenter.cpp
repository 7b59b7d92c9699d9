/*
 * Keeps the shown alerts and their button callbacks in two vectors of equal length and order, so
 * one index serves both and each insertion or removal must touch both. A tap runs the callback and
 * then removes the alert through dismiss. Callbacks and observers run inside the call and may show
 * or dismiss alerts themselves, so no reference into the vectors is held across them.
 */
#include "platform/AlertCenter.h"

#include <algorithm>

namespace platform {

AlertId AlertCenter::show(std::string title, std::string message, std::vector<std::string> buttons,
                          ButtonCallback onButton) {
    Alert alert{nextId_++, std::move(title), std::move(message), std::move(buttons), false};
    // The stack gets a copy, because the observers below may change the vector while the local
    // alert is still passed to them and supplies the returned id.
    alerts_.push_back(alert);
    callbacks_.push_back(std::move(onButton));
    comingAndGoing_.call(alert, true);
    changed();
    return alert.id;
}

std::optional<std::size_t> AlertCenter::indexOf(AlertId id) const {
    // Binary search works because show only appends growing ids and erasing keeps the order. With
    // ids 1, 3 and 4, a search for 2 stops at 3, and the comparison below turns that into none.
    const auto found = std::lower_bound(alerts_.begin(), alerts_.end(), id,
                                        [](const Alert& alert, AlertId wanted) { return alert.id < wanted; });
    if (found == alerts_.end() || found->id != id)
        return std::nullopt;
    return static_cast<std::size_t>(found - alerts_.begin());
}

void AlertCenter::dismiss(AlertId id) {
    const auto index = indexOf(id);
    if (!index)
        return;
    // Moved out before the erase so observers still receive the whole alert, at a time when
    // isShowing already gives false for it.
    const Alert gone = std::move(alerts_[*index]);
    alerts_.erase(alerts_.begin() + static_cast<long>(*index));
    callbacks_.erase(callbacks_.begin() + static_cast<long>(*index));
    comingAndGoing_.call(gone, false);
    changed();
}

bool AlertCenter::tapButton(AlertId id, int buttonIndex) {
    const auto index = indexOf(id);
    if (!index)
        return false;
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(alerts_[*index].buttons.size()))
        return false;
    // The callback may show or dismiss alerts, so it runs on a copy and the tapped alert is looked up
    // again before it is removed.
    ButtonCallback callback = callbacks_[*index];
    if (callback)
        callback(buttonIndex);
    // Does nothing if the callback has dismissed this alert itself; the tap still counts as
    // handled. Alerts the callback has shown stay up.
    dismiss(id);
    return true;
}

bool AlertCenter::tapFrontButton(int buttonIndex) {
    if (alerts_.empty())
        return false;
    return tapButton(alerts_.back().id, buttonIndex);
}

void AlertCenter::setMessageLeftAligned(AlertId id, bool leftAligned) {
    if (const auto index = indexOf(id)) {
        alerts_[*index].messageLeftAligned = leftAligned;
        changed();
    }
}

bool AlertCenter::isShowing(AlertId id) const {
    return indexOf(id).has_value();
}

Subscription AlertCenter::observeChanges(std::function<void()> callback) {
    return observers_.subscribe(std::move(callback));
}

Subscription AlertCenter::observeComingAndGoing(std::function<void(const Alert&, bool)> observer) {
    return comingAndGoing_.subscribe(std::move(observer));
}

void AlertCenter::changed() {
    observers_.call();
}

}  // namespace platform
