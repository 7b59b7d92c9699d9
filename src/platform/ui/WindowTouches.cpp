/*
 * Routes a touch, given as a window point or as a view, to the view it lands on and reports the
 * outcome. Both ways in check for a block, run the hit test and end in deliver, which calls the
 * view's touch handlers. Blocking conditions sit in a list that each subscription refers to weakly
 * and removes its own entry from.
 */
#include <algorithm>

#include "platform/AlertCenter.h"
#include "platform/Platform.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewDump.h"
#include "platform/ui/Window.h"

namespace platform::ui {

bool Window::touchesBlocked() const {
    if (isTransitioning())
        return true;
    if (AlertCenter* alerts = platform::current().alertCenter; alerts && !alerts->alerts().empty())
        return true;
    // A condition may add or end a blocker while it runs, so the loop walks a copy of the list;
    // changing the vector being walked would invalidate its iterators.
    const auto blockers = *blockers_;
    return std::any_of(blockers.begin(), blockers.end(), [](const auto& entry) { return entry.second(); });
}

Subscription Window::blockTouches(std::function<bool()> blocks) {
    if (!blocks)
        return {};
    // The id, not the position, names the entry, since erasing earlier blockers shifts the later
    // ones.
    const std::uint64_t id = nextBlockerId_++;
    blockers_->push_back({id, std::move(blocks)});
    std::weak_ptr<std::vector<std::pair<std::uint64_t, std::function<bool()>>>> weak = blockers_;
    return Subscription([weak, id] {
        if (auto blockers = weak.lock())
            std::erase_if(*blockers, [id](const auto& entry) { return entry.first == id; });
    });
}

TouchResult Window::touchAt(Point point) {
    if (touchesBlocked())
        return {TouchStatus::Blocked, {}, ""};
    View* hit = hitTest(point);
    if (!hit || hit == this)
        return {TouchStatus::NothingHit, {}, ""};
    return deliver(*hit, point);
}

TouchResult Window::tapView(View& view) {
    if (view.window() != this || &view == this)
        return {TouchStatus::NotInWindow, view.weakRef(), ViewDump::describe(view)};
    if (touchesBlocked())
        return {TouchStatus::Blocked, {}, ""};
    const Rect bounds = view.bounds();
    const Point centre = view.convertPointToWindow(bounds.center());
    View* hit = hitTest(centre);
    if (!hit || hit == this)
        return {TouchStatus::NothingHit, {}, ""};
    // A view whose centre is covered, by a child of its own for example, gets no touch; the result
    // names the covering view.
    if (hit != &view)
        return {TouchStatus::OtherViewHit, hit->weakRef(), ViewDump::describe(*hit)};
    return deliver(view, centre);
}

TouchResult Window::deliver(View& hit, Point point) {
    // Description and status are taken before the handlers run, because these may release the view
    // or change whether the button is enabled.
    TouchResult result{TouchStatus::Delivered, hit.weakRef(), ViewDump::describe(hit)};
    if (const auto* button = dynamic_cast<const Button*>(&hit))
        result.status = button->isEnabled() ? TouchStatus::ButtonFired : TouchStatus::ButtonDisabled;
    // What runs on touchesBegan may release the view; then the touch ends there.
    hit.touchesBegan(Touch{&hit, point});
    if (View* view = result.view.get())
        view->touchesEnded(Touch{view, point});
    return result;
}

}  // namespace platform::ui
