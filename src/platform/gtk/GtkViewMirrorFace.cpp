#include "platform/gtk/GtkViewMirrorFace.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace platform {

namespace {

constexpr const char* kFontFamily = "sans";
constexpr double kButtonTitleSize = 15;
// The phone platform's own bar colours, shown where a progress view has no tint of its own.
const ui::Color kDefaultProgressTint{0, 0.478, 1, 1};
const ui::Color kDefaultTrackTint{0.72, 0.72, 0.72, 1};

void setColor(cairo_t* cr, const ui::Color& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// The picture's size in the bounds when it keeps its aspect: the smaller fit or the larger fill.
ui::Size aspectSize(ui::Size picture, ui::Size bounds, bool fill) {
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    const double sx = bounds.width / picture.width;
    const double sy = bounds.height / picture.height;
    const double s = fill ? std::max(sx, sy) : std::min(sx, sy);
    return {picture.width * s, picture.height * s};
}

// Horizontal and vertical placement (0 start, 0.5 centre, 1 end) of the modes that keep the natural size.
struct Anchor {
    double x;
    double y;
};

Anchor anchorFor(ui::ContentMode mode) {
    switch (mode) {
        case ui::ContentMode::Top:
            return {0.5, 0};
        case ui::ContentMode::Bottom:
            return {0.5, 1};
        case ui::ContentMode::Left:
            return {0, 0.5};
        case ui::ContentMode::Right:
            return {1, 0.5};
        case ui::ContentMode::TopLeft:
            return {0, 0};
        case ui::ContentMode::TopRight:
            return {1, 0};
        case ui::ContentMode::BottomLeft:
            return {0, 1};
        case ui::ContentMode::BottomRight:
            return {1, 1};
        default:
            return {0.5, 0.5};
    }
}

}  // namespace

ui::Rect GtkViewMirrorFace::placeImage(int contentMode, ui::Size picture, ui::Size bounds) {
    const auto mode = static_cast<ui::ContentMode>(contentMode);
    ui::Size size = picture;
    if (mode == ui::ContentMode::ScaleToFill || mode == ui::ContentMode::Redraw)
        return {0, 0, bounds.width, bounds.height};
    if (mode == ui::ContentMode::ScaleAspectFit || mode == ui::ContentMode::ScaleAspectFill)
        size = aspectSize(picture, bounds, mode == ui::ContentMode::ScaleAspectFill);
    const Anchor anchor = anchorFor(mode);
    return {(bounds.width - size.width) * anchor.x, (bounds.height - size.height) * anchor.y, size.width,
            size.height};
}

// The clock's seconds since the epoch times twelve do not fit an int, so the turn is taken first.
int GtkViewMirrorFace::spinnerStep(double time) {
    const double turn = time - std::floor(time);
    return std::clamp(static_cast<int>(turn * kSpinnerSpokes), 0, kSpinnerSpokes - 1);
}

void GtkViewMirrorFace::draw(cairo_t* cr, const ui::View& view, const GtkViewMirrorLook& look,
                             GtkViewMirrorImages& images) {
    const ui::Size size = view.boundsSize();
    if (look.background.alpha > 0)
        fillRounded(cr, {0, 0, size.width, size.height}, view.cornerRadius(), look.background);
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view))
        drawImageView(cr, *image, images);
    else if (const auto* button = dynamic_cast<const ui::Button*>(&view))
        drawButton(cr, *button, images);
    else if (const auto* label = dynamic_cast<const ui::Label*>(&view))
        drawLabel(cr, *label);
    else if (const auto* progress = dynamic_cast<const ui::ProgressView*>(&view))
        drawProgress(cr, *progress, look.progress);
    else if (const auto* spinner = dynamic_cast<const ui::ActivityIndicatorView*>(&view))
        drawSpinner(cr, *spinner, look.time, images);
}

void GtkViewMirrorFace::fillRounded(cairo_t* cr, ui::Rect rect, double radius, const ui::Color& color) {
    const double r = std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2);
    cairo_new_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    } else {
        cairo_arc(cr, rect.maxX() - r, rect.y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, rect.maxX() - r, rect.maxY() - r, r, 0, M_PI / 2);
        cairo_arc(cr, rect.x + r, rect.maxY() - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, rect.x + r, rect.y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }
    setColor(cr, color);
    cairo_fill(cr);
}

// Bilinear filtering is what the X server scales with itself; a better filter would make cairo copy the
// window's pixels into the app, scale there and send them back, through shared memory it keeps.
void GtkViewMirrorFace::drawPicture(cairo_t* cr, const GtkViewMirrorPicture& picture, ui::Rect where) {
    const double pw = picture.pixelWidth;
    const double ph = picture.pixelHeight;
    if (where.width <= 0 || where.height <= 0 || pw <= 0 || ph <= 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, where.x, where.y);
    cairo_scale(cr, where.width / pw, where.height / ph);
    cairo_set_source_surface(cr, picture.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_fill(cr);
    cairo_restore(cr);
}

void GtkViewMirrorFace::drawImageView(cairo_t* cr, const ui::ImageView& view, GtkViewMirrorImages& images) {
    const GtkViewMirrorPicture* picture = images.picture(view.image());
    if (!picture)
        return;
    const ui::Rect where = placeImage(static_cast<int>(view.contentMode()),
                                      {picture->pointWidth(), picture->pointHeight()}, view.boundsSize());
    drawPicture(cr, *picture, where);
}

// As on the phone: the background image fills the button, the image keeps its size in the centre (shrunk
// to fit when it is larger) and the title lies over both.
void GtkViewMirrorFace::drawButton(cairo_t* cr, const ui::Button& button, GtkViewMirrorImages& images) {
    const ui::Size bounds = button.boundsSize();
    if (const GtkViewMirrorPicture* back = images.picture(button.currentBackgroundImage()))
        drawPicture(cr, *back, {0, 0, bounds.width, bounds.height});
    if (const GtkViewMirrorPicture* image = images.picture(button.currentImage())) {
        const ui::Size natural{image->pointWidth(), image->pointHeight()};
        const bool fits = natural.width <= bounds.width && natural.height <= bounds.height;
        const auto mode = fits ? ui::ContentMode::Center : ui::ContentMode::ScaleAspectFit;
        drawPicture(cr, *image, placeImage(static_cast<int>(mode), natural, bounds));
    }
    if (!button.currentTitle().empty()) {
        drawText(cr, {0, 0, bounds.width, bounds.height}, button.currentTitle().c_str(), kButtonTitleSize,
                 static_cast<int>(ui::TextAlignment::Center), 1, ui::Color::white());
    }
}

void GtkViewMirrorFace::drawLabel(cairo_t* cr, const ui::Label& label) {
    const ui::Size bounds = label.boundsSize();
    drawText(cr, {0, 0, bounds.width, bounds.height}, label.text().c_str(), label.fontSize(),
             static_cast<int>(label.textAlignment()), label.numberOfLines(), label.textColor());
}

// The text is centred vertically in the bounds, as a label of the phone platform lays it out; one line
// ends with an ellipsis when it is too long, more lines wrap at words.
void GtkViewMirrorFace::drawText(cairo_t* cr, ui::Rect bounds, const char* text, double fontSize,
                                 int alignment, int lines, const ui::Color& color) {
    if (!text[0] || bounds.width <= 0)
        return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(font, std::max(fontSize, 1.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    pango_layout_set_width(layout, static_cast<int>(bounds.width * PANGO_SCALE));
    static const PangoAlignment alignments[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT};
    pango_layout_set_alignment(layout, alignments[std::clamp(alignment, 0, 2)]);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (lines == 1) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_height(layout, lines > 0 ? -lines : static_cast<int>(bounds.height * PANGO_SCALE));
    }
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    const double textHeight = static_cast<double>(height) / PANGO_SCALE;
    setColor(cr, color);
    cairo_move_to(cr, bounds.x, bounds.y + (bounds.height - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void GtkViewMirrorFace::drawProgress(cairo_t* cr, const ui::ProgressView& view, double progress) {
    const ui::Size bounds = view.boundsSize();
    const double radius = std::min(bounds.height / 2, 3.0);
    fillRounded(cr, {0, 0, bounds.width, bounds.height}, radius,
                view.trackTintColor().value_or(kDefaultTrackTint));
    const double filled = bounds.width * std::clamp(progress, 0.0, 1.0);
    if (filled > 0) {
        fillRounded(cr, {0, 0, filled, bounds.height}, radius,
                    view.progressTintColor().value_or(kDefaultProgressTint));
    }
}

// Twelve spokes that fade behind the leading one, one turn a second; the large white style is 37 points
// across, the others 20, centred in the bounds. Each step of the turn is drawn once, at the pixels the
// face has, and then only copied, so a turning spinner costs a copy a step.
void GtkViewMirrorFace::drawSpinner(cairo_t* cr, const ui::ActivityIndicatorView& view, double time,
                                    GtkViewMirrorImages& images) {
    if (!view.isAnimating() && view.hidesWhenStopped())
        return;
    const bool large = view.style() == ui::ActivityIndicatorStyle::WhiteLarge;
    const bool gray = view.style() == ui::ActivityIndicatorStyle::Gray;
    const double diameter = large ? 37 : 20;
    // The round ends of the spokes reach past the circle by half a spoke's width.
    const double side = diameter * (1 + 1.0 / 11);
    double pixelsX = side;
    double pixelsY = side;
    cairo_user_to_device_distance(cr, &pixelsX, &pixelsY);
    const int pixels =
        std::clamp(static_cast<int>(std::ceil(std::max(std::abs(pixelsX), std::abs(pixelsY)))), 1, 4096);
    const int lead = view.isAnimating() ? spinnerStep(time) : 0;
    const std::string key = std::string(gray ? "gray" : "white") + "/" +
                            std::to_string(static_cast<int>(diameter)) + "/" + std::to_string(pixels) + "/" +
                            std::to_string(lead);
    const GtkViewMirrorPicture& frame = images.drawn(key, pixels, [&](cairo_t* into) {
        cairo_scale(into, pixels / side, pixels / side);
        cairo_translate(into, side / 2, side / 2);
        drawSpokes(into, gray ? ui::Color::gray() : ui::Color::white(), diameter, lead);
    });
    const ui::Size bounds = view.boundsSize();
    cairo_save(cr);
    cairo_translate(cr, (bounds.width - side) / 2, (bounds.height - side) / 2);
    cairo_scale(cr, side / pixels, side / pixels);
    cairo_set_source_surface(cr, frame.surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void GtkViewMirrorFace::drawSpokes(cairo_t* cr, const ui::Color& base, double diameter, int lead) {
    const int spokes = kSpinnerSpokes;
    cairo_set_line_width(cr, diameter / 11);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < spokes; ++i) {
        const int behind = (lead - i + spokes) % spokes;
        const double angle = 2 * M_PI * i / spokes - M_PI / 2;
        setColor(cr, {base.red, base.green, base.blue, 1 - 0.75 * behind / (spokes - 1)});
        cairo_move_to(cr, std::cos(angle) * diameter * 0.25, std::sin(angle) * diameter * 0.25);
        cairo_line_to(cr, std::cos(angle) * diameter * 0.5, std::sin(angle) * diameter * 0.5);
        cairo_stroke(cr);
    }
}

}  // namespace platform
