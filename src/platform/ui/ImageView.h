#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

// How an image fills its view, in the phone platform's numbers.
enum class ContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Shows one image resource, kept by the name it was given ("title_bg", "title_bg.png",
// "quarlo_top@2x.jpg"); ImageResource finds the file. An image view takes no touches unless told to.
class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);

    std::string className() const override { return "ImageView"; }

    // "" shows no image. A name the resources do not hold also shows none; the name is kept all the same.
    const std::string& image() const { return image_; }
    void setImage(std::string name);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    void describe(nlohmann::json& out) const override;

  private:
    std::string image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace platform::ui
