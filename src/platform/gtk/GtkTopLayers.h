#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/ui/Geometry.h"

namespace platform {

// Where the desktop shell lays widgets that are not views of the model over the mirrored window: the
// opening movie and the progress overlay. place() puts the widget (again) at the frame, in window
// points, in front of everything placed before; remove() takes it away. Until the shell sets them the
// widgets simply are not shown.
struct GtkTopLayers {
    std::function<void(GtkWidget* widget, const ui::Rect& frame)> place;
    std::function<void(GtkWidget* widget)> remove;
};

}  // namespace platform
