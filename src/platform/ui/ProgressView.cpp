/*
 * Stores the progress and tints, reporting a Content change only when a value differs.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace platform::ui {

void ProgressView::setProgress(double progress, bool animated) {
    // std::clamp would let NaN through, so it becomes 0 first; 1.7 becomes 1.
    const double clamped = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    if (clamped == progress_)
        return;
    progress_ = clamped;
    // Stored before the report, so observers see the flag of this change. A call that leaves the
    // progress equal keeps the old flag.
    lastChangeAnimated_ = animated;
    changed(ViewChange::Content);
}

void ProgressView::setProgressTintColor(std::optional<Color> color) {
    if (color == progressTint_)
        return;
    progressTint_ = color;
    changed(ViewChange::Content);
}

void ProgressView::setTrackTintColor(std::optional<Color> color) {
    if (color == trackTint_)
        return;
    trackTint_ = color;
    changed(ViewChange::Content);
}

void ProgressView::describe(nlohmann::json& out) const {
    out["progress"] = progress_;
    if (progressTint_)
        out["progressTintColor"] = progressTint_->hex();
}

}  // namespace platform::ui
