#pragma once

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;

// One finger on the screen. The view is the one the hit test found; it stays valid for the duration of
// the touch call only.
struct Touch {
    View* view = nullptr;
    Point locationInWindow;
};

}  // namespace platform::ui
