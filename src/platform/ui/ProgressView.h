#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace platform::ui {

// A progress bar. Without tint colours it shows the platform's own.
class ProgressView : public View {
  public:
    ProgressView() = default;
    explicit ProgressView(const Rect& frame) : View(frame) {}

    std::string className() const override { return "ProgressView"; }

    double progress() const { return progress_; }
    // Clamped to 0..1; the value holds at once. An animated change only tells the shell to move the bar
    // smoothly; it does not keep touches from the view.
    void setProgress(double progress, bool animated = false);
    bool lastChangeAnimated() const { return lastChangeAnimated_; }
    const std::optional<Color>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> color);
    const std::optional<Color>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> color);

    void describe(nlohmann::json& out) const override;

  private:
    double progress_ = 0;
    bool lastChangeAnimated_ = false;
    std::optional<Color> progressTint_;
    std::optional<Color> trackTint_;
};

}  // namespace platform::ui
