/*
 * Keeps the scroll state and reports real changes to it; the offset also serves as the origin of
 * the view's bounds, so scrolling moves no subview's frame.
 */
#include "platform/ui/ScrollView.h"

#include <nlohmann/json.hpp>

namespace platform::ui {

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (offset == contentOffset_)
        return;
    // Stored as given, even when negative or beyond the content size.
    contentOffset_ = offset;
    changed(ViewChange::Content);
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_)
        return;
    contentSize_ = size;
    changed(ViewChange::Content);
}

void ScrollView::setBounces(bool bounces) {
    if (bounces == bounces_)
        return;
    bounces_ = bounces;
    changed(ViewChange::Content);
}

void ScrollView::setBouncesZoom(bool bounces) {
    if (bounces == bouncesZoom_)
        return;
    bouncesZoom_ = bounces;
    changed(ViewChange::Content);
}

void ScrollView::describe(nlohmann::json& out) const {
    // At [0, 0] the key is left out; otherwise both parts are written.
    if (contentOffset_.x != 0 || contentOffset_.y != 0)
        out["contentOffset"] = {contentOffset_.x, contentOffset_.y};
}

}  // namespace platform::ui
