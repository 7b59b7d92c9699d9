/*
 * Tracks whether an indicator spins, its style and whether it hides while stopped, reporting a
 * content change when spinning or style changes.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <nlohmann/json.hpp>

namespace platform::ui {

ActivityIndicatorView::ActivityIndicatorView() {
    setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame) : View(frame) {
    setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    // Done before the early return, so a repeated start still shows an indicator hidden in the
    // meantime.
    if (hidesWhenStopped_)
        setHidden(false);
    if (spinning_)
        return;
    spinning_ = true;
    changed(ViewChange::Content);
}

void ActivityIndicatorView::stopAnimating() {
    if (hidesWhenStopped_)
        setHidden(true);
    if (!spinning_)
        return;
    spinning_ = false;
    changed(ViewChange::Content);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While it spins, the new setting waits for the next stop; when stopped, false shows the view.
    if (!spinning_)
        setHidden(hides);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
    if (style == style_)
        return;
    style_ = style;
    changed(ViewChange::Content);
}

void ActivityIndicatorView::describe(nlohmann::json& out) const {
    out["spinning"] = spinning_;
}

}  // namespace platform::ui
