#pragma once

#include <cstddef>

#include "platform/ProgressOverlay.h"
#include "platform/Subscription.h"

namespace platform::fake {

// The progress overlay of the unit tests: it keeps its state, counts shows and dismisses, and blocks
// the touches of the key window while it shows, as the real mask does.
// Install it with `fakes.provide<FakeProgressOverlay>(&Services::progressOverlay)`.
class FakeProgressOverlay : public ProgressOverlay {
  public:
    void show() override;
    void dismiss() override;
    bool isShowing() const override { return showing_; }
    void setStyle(const Style& style) override { style_ = style; }
    Style style() const override { return style_; }

    std::size_t showCount() const { return showCount_; }
    std::size_t dismissCount() const { return dismissCount_; }

  private:
    bool showing_ = false;
    Style style_;
    std::size_t showCount_ = 0;
    std::size_t dismissCount_ = 0;
    Subscription touchBlock_;
};

}  // namespace platform::fake
