#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

// A scrolling view: its subviews lie in content coordinates, shifted by the content offset. The web
// view holds one for its page.
class ScrollView : public View {
  public:
    ScrollView() = default;
    explicit ScrollView(const Rect& frame) : View(frame) {}

    std::string className() const override { return "ScrollView"; }

    Point contentOffset() const { return contentOffset_; }
    // An animated change holds at once like any other; the shell may show the movement.
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces);

    void describe(nlohmann::json& out) const override;

  protected:
    Point boundsOrigin() const override { return contentOffset_; }

  private:
    Point contentOffset_;
    Size contentSize_;
    bool bounces_ = true;
    bool bouncesZoom_ = true;
};

}  // namespace platform::ui
