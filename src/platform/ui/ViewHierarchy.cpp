/*
 * Maintains the view tree: each view owns its subviews, ordered from back to front, and they point
 * back through superview_. Insertions end in insertChild and removals in detachChild, which tell
 * the controllers in the moved subtree that they appear or disappear, if asked to and in a window,
 * then request layout and report the change. A view with a controller returns to that controller
 * when detached. Layout requests climb to the window, and the pass it schedules comes back down
 * through layoutIfNeeded.
 */
#include <algorithm>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
// The largest size_t, which no real index reaches.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
}  // namespace

View& View::addSubview(std::unique_ptr<View> view) {
    // A null view adds nothing; the caller gets this view back so that no reference dangles.
    if (!view)
        return *this;
    return insertChild(std::move(view), {subviews_.size(), true});
}

void View::addSubview(ViewController& controller) {
    View& root = controller.view();
    // Already a subview here, so only the order changes and no appearance calls are made.
    if (root.superview_ == this) {
        bringSubviewToFront(root);
        return;
    }
    // A view cannot hold itself or one of its ancestors.
    if (&root == this || isDescendantOf(root))
        return;
    // detachChild gives the view to its controller's adoptView, so it is taken from ownedView_
    // below and not from the return value.
    if (root.superview_)
        root.removeFromSuperview();
    // insertChild dereferences its child, so a controller that does not hold its view must stop
    // here.
    if (!controller.ownedView_)
        return;
    insertChild(std::move(controller.ownedView_), {subviews_.size(), true});
}

// An index past the end puts the view in front, as insertChild clamps it.
View& View::insertSubviewAtIndex(std::unique_ptr<View> view, std::size_t index) {
    if (!view)
        return *this;
    return insertChild(std::move(view), {index, true});
}

View& View::insertSubviewBelow(std::unique_ptr<View> view, const View& sibling) {
    if (!view)
        return *this;
    const std::size_t index = indexOf(sibling);
    // Taking the sibling's index pushes the sibling one place forward: new below B in [A, B, C]
    // gives [A, new, B, C]. If the sibling is not a subview here, the view goes in front.
    return insertChild(std::move(view), {index == kNotFound ? subviews_.size() : index, true});
}

View& View::insertSubviewAbove(std::unique_ptr<View> view, const View& sibling) {
    if (!view)
        return *this;
    const std::size_t index = indexOf(sibling);
    return insertChild(std::move(view), {index == kNotFound ? subviews_.size() : index + 1, true});
}

// The caller owns the returned view, and dropping it destroys the view. One that has a controller
// goes to the controller instead.
std::unique_ptr<View> View::removeFromSuperview() {
    if (!superview_)
        return nullptr;
    return superview_->detachChild(*this, true);
}

void View::bringSubviewToFront(const View& subview) {
    const std::size_t index = indexOf(subview);
    if (index == kNotFound || index + 1 == subviews_.size())
        return;
    // Rotating keeps the order of the others: B brought to the front of [A, B, C, D] gives [A, C,
    // D, B].
    std::rotate(subviews_.begin() + static_cast<std::ptrdiff_t>(index),
                subviews_.begin() + static_cast<std::ptrdiff_t>(index) + 1, subviews_.end());
    changed(ViewChange::Subviews);
}

void View::sendSubviewToBack(const View& subview) {
    const std::size_t index = indexOf(subview);
    if (index == kNotFound || index == 0)
        return;
    // The mirror case: C sent to the back of [A, B, C, D] gives [C, A, B, D].
    std::rotate(subviews_.begin(), subviews_.begin() + static_cast<std::ptrdiff_t>(index),
                subviews_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    changed(ViewChange::Subviews);
}

// Searches depth first, this view before its subviews and back ones before front ones; that order
// decides between duplicate tags.
View* View::viewWithTag(int tag) {
    if (tag_ == tag)
        return this;
    for (auto& child : subviews_) {
        if (View* found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

View* View::findByOutlet(const std::string& name) {
    // An empty name would otherwise match the first view that has no outlet name.
    if (name.empty())
        return nullptr;
    if (outletName_ == name)
        return this;
    for (auto& child : subviews_) {
        if (View* found = child->findByOutlet(name))
            return found;
    }
    return nullptr;
}

View* View::findByOutletExcludingControllers(const std::string& name, const ViewController* owner) {
    // A view that belongs to another controller ends the search in its branch, so that screen's
    // outlets are not mistaken for the owner's. With a null owner any controller's view does.
    if (name.empty() || (controller_ && controller_ != owner))
        return nullptr;
    if (outletName_ == name)
        return this;
    for (auto& child : subviews_) {
        if (View* found = child->findByOutletExcludingControllers(name, owner))
            return found;
    }
    return nullptr;
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View& ancestor) const {
    for (const View* view = this; view; view = view->superview_) {
        if (view == &ancestor)
            return true;
    }
    return false;
}

Window* View::window() const {
    const View* top = this;
    while (top->superview_)
        top = top->superview_;
    return const_cast<View*>(top)->asWindow();
}

ViewController* View::owningController() const {
    for (const View* view = this; view; view = view->superview_) {
        if (view->controller_)
            return view->controller_;
    }
    return nullptr;
}

View& View::insertChild(std::unique_ptr<View> child, Insertion insertion) {
    View& added = *child;
    const bool announce = insertion.announceAppearance && window() != nullptr;
    // Collected as weak references before any callback runs, since appearance calls may release
    // controllers; the same list is used for the closing calls.
    const auto controllers = announce ? added.controllersInSubtree() : std::vector<WeakRef<ViewController>>{};
    for (auto& controller : controllers) {
        if (controller)
            controller->beginAppearance(true, false);
    }
    // Linked before setNeedsLayout, which finds the window by climbing these links.
    child->superview_ = this;
    // Clamped only after the appearance calls, because they may have changed the number of
    // subviews.
    const std::size_t index = std::min(insertion.index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    added.setNeedsLayout();
    setNeedsLayout();
    changed(ViewChange::Subviews);
    for (auto& controller : controllers) {
        if (controller)
            controller->endAppearance(false);
    }
    return added;
}

// Window passes false for announceDisappearance where it makes the appearance calls itself or
// moves a view without any.
std::unique_ptr<View> View::detachChild(View& child, bool announceDisappearance) {
    if (indexOf(child) == kNotFound)
        return nullptr;
    const bool announce = announceDisappearance && window() != nullptr;
    const auto controllers = announce ? child.controllersInSubtree() : std::vector<WeakRef<ViewController>>{};
    for (auto& controller : controllers) {
        if (controller)
            controller->beginAppearance(false, false);
    }
    // The disappear calls may have moved the view already.
    const std::size_t index = indexOf(child);
    // The move that got there first has done the work, so the closing calls are left out too.
    if (index == kNotFound)
        return nullptr;
    std::unique_ptr<View> detached = std::move(subviews_[index]);
    subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(index));
    // Cleared before the controller adopts the view, so it is handed over as a view without a
    // superview.
    detached->superview_ = nullptr;
    setNeedsLayout();
    changed(ViewChange::Subviews);
    if (ViewController* owner = detached->controller_)
        owner->adoptView(std::move(detached));
    for (auto& controller : controllers) {
        if (controller)
            controller->endAppearance(false);
    }
    return detached;
}

std::size_t View::indexOf(const View& child) const {
    for (std::size_t i = 0; i < subviews_.size(); ++i) {
        if (subviews_[i].get() == &child)
            return i;
    }
    return kNotFound;
}

// The view's own controller comes first, then those of its subviews from back to front.
std::vector<WeakRef<ViewController>> View::controllersInSubtree() {
    std::vector<WeakRef<ViewController>> found;
    if (controller_)
        found.push_back(controller_->weakRef());
    for (auto& child : subviews_) {
        auto below = child->controllersInSubtree();
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Outside a window only the flag is set; insertChild asks again once the view is added to one.
    if (Window* window = this->window())
        window->scheduleLayout();
}

void View::layoutIfNeeded() {
    // The layout callbacks may destroy this view, so it is checked after them before its members
    // are used again.
    const auto self = weakRef();
    if (needsLayout_) {
        // Cleared before the callbacks, so a request made during layout survives for another pass.
        needsLayout_ = false;
        const auto controller = controller_ ? controller_->weakRef() : WeakRef<ViewController>{};
        if (controller)
            controller->viewWillLayoutSubviews();
        if (!self)
            return;
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
        if (!self)
            return;
    }
    // Subviews are visited even if this view needed no layout, as they carry flags of their own.
    // The weak copy keeps the loop valid when a layout adds or removes siblings.
    std::vector<WeakRef<View>> children;
    for (auto& child : subviews_)
        children.push_back(child->weakRef());
    for (auto& child : children) {
        View* view = child.get();
        // A subview that was moved elsewhere meanwhile is left to its new superview.
        if (view && view->superview_ == this)
            view->layoutIfNeeded();
    }
}

}  // namespace platform::ui
