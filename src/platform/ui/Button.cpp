/*
 * Keeps a button's texts per control state and turns touches into actions. The setters ignore a
 * value that is already set and otherwise report a content change. The flags combine into one
 * state, which picks the title and images shown. A touch on an enabled button highlights it, and
 * its end clears the highlight and then runs the named action followed by the added ones.
 */
#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/ui/ViewController.h"

namespace platform::ui {

Button::Button() = default;

Button::Button(const Rect& frame) : View(frame) {}

const std::string& Button::forState(const PerState& values, ControlState state) {
    // The state's number is the index. An empty text counts as no own value, so with only a normal
    // title "Play" the highlighted title is "Play" too, and setting "" brings back that fallback.
    const std::string& own = values[static_cast<std::size_t>(state)];
    return own.empty() ? values[static_cast<std::size_t>(ControlState::Normal)] : own;
}

void Button::set(PerState& values, std::string value, ControlState state) {
    std::string& slot = values[static_cast<std::size_t>(state)];
    if (slot == value)
        return;
    slot = std::move(value);
    changed(ViewChange::Content);
}

void Button::setTitle(std::string title, ControlState state) {
    set(titles_, std::move(title), state);
}
const std::string& Button::title(ControlState state) const {
    return forState(titles_, state);
}
void Button::setImage(std::string name, ControlState state) {
    set(images_, std::move(name), state);
}
const std::string& Button::image(ControlState state) const {
    return forState(images_, state);
}
void Button::setBackgroundImage(std::string name, ControlState state) {
    set(backgroundImages_, std::move(name), state);
}
const std::string& Button::backgroundImage(ControlState state) const {
    return forState(backgroundImages_, state);
}

void Button::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    changed(ViewChange::Content);
}

void Button::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    changed(ViewChange::Content);
}

void Button::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    changed(ViewChange::Content);
}

ControlState Button::state() const {
    // The order decides when flags overlap: a button both selected and disabled reports Disabled.
    if (!enabled_)
        return ControlState::Disabled;
    if (highlighted_)
        return ControlState::Highlighted;
    if (selected_)
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::addTouchUpInside(std::function<void()> action) {
    // Calling an empty std::function throws, so empty ones are not stored.
    if (action)
        actions_.push_back(std::move(action));
}

void Button::sendTouchUpInside() {
    // Taken before any action runs, since the named action may destroy the button and its members
    // could not be read afterwards.
    const auto self = weakRef();
    if (!actionName_.empty()) {
        // The search starts at the button and climbs. Controllers that do not bind the name are
        // passed over, and the nearest one that does wins. The break also keeps the loop from
        // reading a view the action may have destroyed.
        for (View* view = this; view; view = view->superview()) {
            ViewController* controller = view->viewController();
            if (!controller)
                continue;
            if (auto action = controller->boundAction(actionName_)) {
                action();
                break;
            }
        }
    }
    // An action may release the button; the copy keeps the remaining actions alive while they run.
    if (!self)
        return;
    // Actions added or removed during this run count from the next one.
    const auto actions = actions_;
    for (const auto& action : actions)
        action();
}

void Button::touchesBegan(const Touch& touch) {
    if (!enabled_) {
        View::touchesBegan(touch);
        return;
    }
    setHighlighted(true);
}

void Button::touchesEnded(const Touch& touch) {
    if (!enabled_) {
        View::touchesEnded(touch);
        return;
    }
    // The highlight goes first, because the actions may release the button and nothing here may
    // touch it after them.
    setHighlighted(false);
    sendTouchUpInside();
}

// Writes the texts of the current state, and flags just where they differ from their defaults.
void Button::describe(nlohmann::json& out) const {
    if (!currentTitle().empty())
        out["title"] = currentTitle();
    if (!currentImage().empty())
        out["image"] = currentImage();
    if (!currentBackgroundImage().empty())
        out["backgroundImage"] = currentBackgroundImage();
    if (!enabled_)
        out["enabled"] = false;
    if (selected_)
        out["selected"] = true;
    if (highlighted_)
        out["highlighted"] = true;
}

}  // namespace platform::ui
