/*
 * Implements what all views share: properties, touches, animation records and change reports. The
 * setters of frame, transform, alpha and background colour first offer the old and new value to
 * the animator, then return if nothing differs, else store the value and call changed(). That
 * tells the view's own observers and then those of its window. Touches without a tap callback
 * climb through controllers and superviews.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

View::View() = default;

View::View(const Rect& frame) : frame_(frame) {}

View::~View() {
    // Children see no superview while they go, so nothing they do on the way reaches a half-destroyed
    // parent or its window. A controller's root view goes back to its controller instead.
    for (auto& child : subviews_) {
        if (!child)
            continue;
        // This must come before adoptView, because the move leaves child null.
        child->superview_ = nullptr;
        if (ViewController* owner = child->controller_)
            owner->adoptView(std::move(child));
    }
    // Destroys the children that no controller took back, while the other members of this view
    // still exist.
    subviews_.clear();
}

// The size is the frame's, but the origin is virtual: a scroll view 200 by 100 scrolled to (0, 50)
// has bounds of (0, 50, 200, 100).
Rect View::bounds() const {
    const Point origin = boundsOrigin();
    return {origin.x, origin.y, frame_.width, frame_.height};
}

void View::setFrame(const Rect& frame) {
    // Runs before the member is overwritten, since it needs the old value, and before the equality
    // test, so a recording also hears of a frame set to its present value.
    recordAnimation(AnimatedProperty::Frame, frame_, frame);
    if (frame == frame_)
        return;
    const Size oldSize = frame_.size();
    frame_ = frame;
    // A pure move, such as x from 0 to 20, skips the children and the layout. On a new size they
    // are adjusted before changed() runs, so observers find them already resized.
    if (!(oldSize == frame.size())) {
        for (auto& child : subviews_)
            child->applyAutoresizing(oldSize, frame.size());
        setNeedsLayout();
    }
    changed(ViewChange::Frame);
}

void View::setTransform(const Transform& transform) {
    recordAnimation(AnimatedProperty::Transform, transform_, transform);
    if (transform == transform_)
        return;
    transform_ = transform;
    changed(ViewChange::Transform);
}

void View::setAlpha(double alpha) {
    // NaN becomes 0, as it would pass through std::clamp and never compare equal. The animator
    // gets the clamped value too: 1.5 is recorded as 1.
    const double clamped = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
    recordAnimation(AnimatedProperty::Alpha, alpha_, clamped);
    if (clamped == alpha_)
        return;
    alpha_ = clamped;
    changed(ViewChange::Alpha);
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    changed(ViewChange::Hidden);
}

void View::setBackgroundColor(const Color& color) {
    recordAnimation(AnimatedProperty::BackgroundColor, backgroundColor_, color);
    if (color == backgroundColor_)
        return;
    backgroundColor_ = color;
    changed(ViewChange::BackgroundColor);
}

void View::setCornerRadius(double radius) {
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    changed(ViewChange::CornerRadius);
}

void View::setTag(int tag) {
    if (tag == tag_)
        return;
    tag_ = tag;
    changed(ViewChange::Tag);
}

void View::setUserInteractionEnabled(bool enabled) {
    if (enabled == userInteractionEnabled_)
        return;
    userInteractionEnabled_ = enabled;
    changed(ViewChange::UserInteraction);
}

// A view with a tap callback keeps the touch to itself: neither the beginning nor the end is
// passed on, and the callback runs at the end.
void View::touchesBegan(const Touch& touch) {
    if (!onTap_)
        forwardTouchesBegan(touch);
}

void View::touchesEnded(const Touch& touch) {
    if (!onTap_) {
        forwardTouchesEnded(touch);
        return;
    }
    // The callback may release this view; a copy keeps the function alive while it runs.
    auto onTap = onTap_;
    onTap();
}

// The controller comes before the superview, so a controller's root view hands the touch to it and
// not directly to its parent. With neither, the touch is dropped.
void View::forwardTouchesBegan(const Touch& touch) {
    if (controller_)
        controller_->touchesBegan(touch);
    else if (superview_)
        superview_->touchesBegan(touch);
}

void View::forwardTouchesEnded(const Touch& touch) {
    if (controller_)
        controller_->touchesEnded(touch);
    else if (superview_)
        superview_->touchesEnded(touch);
}

AnimationId View::animate(double duration, double delay, const std::function<void()>& animations,
                          std::function<void(bool)> completion, const AnimationOptions& options) {
    return Animator::shared().animate(duration, delay, options, animations, std::move(completion));
}

AnimationId View::animate(double duration, const std::function<void()>& animations,
                          std::function<void(bool)> completion) {
    return animate(duration, 0, animations, std::move(completion));
}

// Setters can call this every time; outside a recording it does nothing.
void View::recordAnimation(AnimatedProperty property, const AnimatedValue& from, const AnimatedValue& to) {
    if (Animator::isRecording())
        Animator::shared().record(*this, property, from, to);
}

Subscription View::observeChanges(std::function<void(View&, ViewChange)> observer) {
    // The list is made for the first observer, so a view that nobody watches holds none.
    if (!observers_)
        observers_.emplace();
    return observers_->subscribe(std::move(observer));
}

void View::changed(ViewChange change) {
    if (observers_)
        observers_->call(*this, change);
    // The window is looked up after the view's own observers have run, so a move they make decides
    // which window hears of the change. Outside a window only they are told.
    if (Window* window = this->window())
        window->treeObservers_.call(*this, change);
}

}  // namespace platform::ui
