#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

enum class TextAlignment { Left, Center, Right };

// A text. Like an image view it takes no touches unless told to.
class Label : public View {
  public:
    static constexpr double kDefaultFontSize = 17;

    Label();
    explicit Label(const Rect& frame);

    std::string className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 means as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    void describe(nlohmann::json& out) const override;

  private:
    std::string text_;
    double fontSize_ = kDefaultFontSize;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
};

}  // namespace platform::ui
