#pragma once

#include "platform/ui/Color.h"

namespace platform {

// The modal progress overlay of the app: a spinner in a box, over a full-screen 50 % black mask that
// keeps every touch from the views beneath while it shows. It has no count: one dismiss hides it,
// whoever showed it, and showing it again while it shows changes nothing.
class ProgressOverlay {
  public:
    struct Style {
        ui::Color background = ui::Color::black();
        ui::Color foreground = ui::Color::white();
        double ringThickness = 6;

        bool operator==(const Style&) const = default;
    };

    virtual ~ProgressOverlay() = default;

    virtual void show() = 0;
    virtual void dismiss() = 0;
    virtual bool isShowing() const = 0;
    // The box's colour, the spinner's colour and the width of its ring; kept for the next show.
    virtual void setStyle(const Style& style) = 0;
    virtual Style style() const = 0;
};

}  // namespace platform
