#pragma once

#include "platform/ProgressOverlay.h"
#include "platform/Subscription.h"

namespace platform {

// The progress overlay without a display: nothing is drawn, but while it shows the key window refuses
// every touch, so the headless driver's taps meet the same wall a player meets.
class HeadlessProgressOverlay : public ProgressOverlay {
  public:
    void show() override;
    void dismiss() override;
    bool isShowing() const override { return showing_; }
    void setStyle(const Style& style) override { style_ = style; }
    Style style() const override { return style_; }

  private:
    bool showing_ = false;
    Style style_;
    Subscription touchBlock_;
};

}  // namespace platform
