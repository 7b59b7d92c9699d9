#pragma once

#include <cairo.h>

#include "platform/gtk/GtkViewMirrorImages.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

namespace ui {
class View;
class ImageView;
class Button;
class Label;
class ProgressView;
class ActivityIndicatorView;
}  // namespace ui

// What a face shows at this moment, where it differs from the model: the background colour while it
// is animated, the bar's position while it moves, the spinner's turn.
struct GtkViewMirrorLook {
    ui::Color background;
    double progress = 0;
    double time = 0;  // seconds on the run loop's clock, for the spinner
};

// Draws one view of the model without its subviews: the background with its rounded corners, then what
// the view's class shows (an image, a button's images and title, a label's text, a progress bar, a
// spinner). The cairo context is in the view's points, with (0,0) at the top left of its bounds.
class GtkViewMirrorFace {
  public:
    static void draw(cairo_t* cr, const ui::View& view, const GtkViewMirrorLook& look,
                     GtkViewMirrorImages& images);

    // Where a picture of the given point size lies in the bounds for a content mode (UIKit's numbers).
    static ui::Rect placeImage(int contentMode, ui::Size picture, ui::Size bounds);
    // The spinner's leading spoke at a time of the run loop's clock: twelve spokes, one turn a second.
    static constexpr int kSpinnerSpokes = 12;
    static int spinnerStep(double time);

  private:
    static void fillRounded(cairo_t* cr, ui::Rect rect, double radius, const ui::Color& color);
    static void drawPicture(cairo_t* cr, const GtkViewMirrorPicture& picture, ui::Rect where);
    static void drawImageView(cairo_t* cr, const ui::ImageView& view, GtkViewMirrorImages& images);
    static void drawButton(cairo_t* cr, const ui::Button& button, GtkViewMirrorImages& images);
    static void drawLabel(cairo_t* cr, const ui::Label& label);
    static void drawText(cairo_t* cr, ui::Rect bounds, const char* text, double fontSize, int alignment,
                         int lines, const ui::Color& color);
    static void drawProgress(cairo_t* cr, const ui::ProgressView& view, double progress);
    static void drawSpinner(cairo_t* cr, const ui::ActivityIndicatorView& view, double time,
                            GtkViewMirrorImages& images);
    static void drawSpokes(cairo_t* cr, const ui::Color& base, double diameter, int lead);
};

}  // namespace platform
