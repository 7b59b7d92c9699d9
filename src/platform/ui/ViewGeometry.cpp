/*
 * Converts points and rectangles between a view, its superview and its window, finds the view
 * under a touch, and refits a view when its superview's size changes. Outward conversion climbs
 * the superview links; inward conversion takes the same steps in reverse and can fail, because a
 * scale of zero cannot be undone. hitTest descends by the same inward step, so touches land where
 * the transformed views appear.
 */
#include <algorithm>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

namespace {

// Spreads a change of the superview's length over the flexible parts of one axis (leading margin,
// length, trailing margin) in proportion to their sizes, or evenly when they have none.
void resizeAxis(double& origin, double& length, double oldParent, double newParent, bool flexibleLeading,
                bool flexibleLength, bool flexibleTrailing) {
    const double delta = newParent - oldParent;
    const int count = int(flexibleLeading) + int(flexibleLength) + int(flexibleTrailing);
    if (delta == 0 || count == 0)
        return;
    const double leading = origin;
    // Negative when the view reaches past the superview's end, which can bring the total below to
    // zero or less.
    const double trailing = oldParent - origin - length;
    // For example, origin 20, length 60 and trailing 20 in a parent growing from 100 to 140, with
    // length and trailing flexible: the total is 80, so the length gains 40 * 60 / 80 = 30 and the
    // trailing margin the other 10.
    const double total =
        (flexibleLeading ? leading : 0) + (flexibleLength ? length : 0) + (flexibleTrailing ? trailing : 0);
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        return total > 0 ? delta * part / total : delta / count;
    };
    const double leadingShare = share(flexibleLeading, leading);
    const double lengthShare = share(flexibleLength, length);
    // The trailing margin needs no update: it is whatever origin and length leave over.
    origin += leadingShare;
    length = std::max(0.0, length + lengthShare);
}

}  // namespace

Point View::convertPointToWindow(Point local) const {
    Point point = local;
    // The topmost view's own transform and bounds origin are not applied, since its coordinates
    // are the result.
    for (const View* view = this; view->superview_; view = view->superview_) {
        const Point origin = view->boundsOrigin();
        const Point center = view->frame_.center();
        // Scaling is about the frame's centre. With x 10, width 20, scale 2 and no bounds offset,
        // local 0 becomes 20 + (0 - 10) * 2 = 0 and local 20 becomes 40.
        point = {center.x + (point.x - origin.x - view->frame_.width / 2) * view->transform_.sx,
                 center.y + (point.y - origin.y - view->frame_.height / 2) * view->transform_.sy};
    }
    return point;
}

std::optional<Point> View::convertPointFromSuperview(Point inSuperview) const {
    if (transform_.sx == 0 || transform_.sy == 0)
        return std::nullopt;
    const Point origin = boundsOrigin();
    const Point center = frame_.center();
    return Point{(inSuperview.x - center.x) / transform_.sx + frame_.width / 2 + origin.x,
                 (inSuperview.y - center.y) / transform_.sy + frame_.height / 2 + origin.y};
}

std::optional<Point> View::convertPointFromWindow(Point inWindow) const {
    // The chain is gathered from this view upwards but applied from the outermost view inwards;
    // the first failing step ends it.
    std::vector<const View*> chain;
    for (const View* view = this; view->superview_; view = view->superview_)
        chain.push_back(view);
    std::optional<Point> point = inWindow;
    for (auto it = chain.rbegin(); it != chain.rend() && point; ++it)
        point = (*it)->convertPointFromSuperview(*point);
    return point;
}

Rect View::convertRectToWindow(const Rect& local) const {
    // Each axis is only scaled and shifted, so two opposite corners are enough. A negative scale
    // swaps them, hence the minimum and the absolute difference.
    const Point a = convertPointToWindow(local.origin());
    const Point b = convertPointToWindow({local.maxX(), local.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::optional<Rect> View::convertRectFromWindow(const Rect& inWindow) const {
    const auto a = convertPointFromWindow(inWindow.origin());
    const auto b = convertPointFromWindow({inWindow.maxX(), inWindow.maxY()});
    if (!a || !b)
        return std::nullopt;
    return Rect{std::min(a->x, b->x), std::min(a->y, b->y), std::abs(b->x - a->x), std::abs(b->y - a->y)};
}

bool View::pointInside(Point local) const {
    return bounds().contains(local);
}

bool View::takesTouches() const {
    return !hidden_ && alpha_ >= kMinimumTouchAlpha && userInteractionEnabled_ && !isInAnimation();
}

View* View::hitTest(Point local) {
    // A refusal here covers the whole subtree: subviews of a hidden view, or parts of them outside
    // these bounds, get no touch.
    if (!takesTouches() || !pointInside(local))
        return nullptr;
    // The last subview is the front-most, so the search runs backwards.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto inChild = (*it)->convertPointFromSuperview(local);
        if (!inChild)
            continue;
        if (View* hit = (*it)->hitTest(*inChild))
            return hit;
    }
    return this;
}

void View::applyAutoresizing(const Size& oldSize, const Size& newSize) {
    const unsigned mask = autoresizingMask_;
    if (mask == AutoresizingNone)
        return;
    // Both axes are worked out on a copy, so setFrame runs once with the finished frame.
    Rect frame = frame_;
    resizeAxis(frame.x, frame.width, oldSize.width, newSize.width, mask & AutoresizingFlexibleLeftMargin,
               mask & AutoresizingFlexibleWidth, mask & AutoresizingFlexibleRightMargin);
    resizeAxis(frame.y, frame.height, oldSize.height, newSize.height, mask & AutoresizingFlexibleTopMargin,
               mask & AutoresizingFlexibleHeight, mask & AutoresizingFlexibleBottomMargin);
    setFrame(frame);
}

}  // namespace platform::ui
