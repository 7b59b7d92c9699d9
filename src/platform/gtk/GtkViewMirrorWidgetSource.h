#pragma once

#include <gtk/gtk.h>

namespace platform {

// An engine behind a view of the model that draws into a widget of its own (the WebKit web view). The
// view mirror finds it by a dynamic_cast of the model view's backend (ui::WebView::backend()) and places
// the widget in its own container at the view's frame and z-order.
//
// The engine makes the widget once and keeps its own reference for as long as it lives; it never adds
// the widget to a container itself. The mirror takes a reference of its own while the widget is placed,
// and removes it from the container when the view leaves the window. An engine that goes first may
// gtk_widget_destroy() the widget: the mirror then finds it without a parent and only drops its
// reference.
class GtkViewMirrorWidgetSource {
  public:
    virtual ~GtkViewMirrorWidgetSource() = default;
    virtual GtkWidget* mirrorWidget() = 0;
    // GTK units per point of the view as the mirror shows it; an engine with content of its own to scale
    // (a page) scales it alike.
    virtual void setMirrorScale(double scale) {}
};

}  // namespace platform
