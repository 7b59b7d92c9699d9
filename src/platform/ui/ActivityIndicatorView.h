#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

// In the phone platform's numbers.
enum class ActivityIndicatorStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner. While hidesWhenStopped holds (the default) a stopped spinner is hidden and starting it
// shows it again; turning hidesWhenStopped off shows a stopped spinner.
class ActivityIndicatorView : public View {
  public:
    ActivityIndicatorView();
    explicit ActivityIndicatorView(const Rect& frame);

    std::string className() const override { return "ActivityIndicatorView"; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return spinning_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);

    void describe(nlohmann::json& out) const override;

  private:
    bool spinning_ = false;
    bool hidesWhenStopped_ = true;
    ActivityIndicatorStyle style_ = ActivityIndicatorStyle::White;
};

}  // namespace platform::ui
