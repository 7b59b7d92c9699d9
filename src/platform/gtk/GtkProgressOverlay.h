#pragma once

#include <gtk/gtk.h>

#include "platform/ProgressOverlay.h"
#include "platform/Subscription.h"
#include "platform/gtk/GtkTopLayers.h"

namespace platform {

// The progress overlay on the desktop: a mask of 50 % black over the whole window that swallows every
// click, with a turning ring in a box at its centre, laid on the window through the shell's top
// layers. While it shows the key window of the model refuses touches too.
class GtkProgressOverlay : public ProgressOverlay {
  public:
    explicit GtkProgressOverlay(GtkTopLayers& layers);
    ~GtkProgressOverlay() override;
    GtkProgressOverlay(const GtkProgressOverlay&) = delete;
    GtkProgressOverlay& operator=(const GtkProgressOverlay&) = delete;

    void show() override;
    void dismiss() override;
    bool isShowing() const override { return showing_; }
    void setStyle(const Style& style) override;
    Style style() const override { return style_; }

    GtkWidget* widget() const { return mask_; }

  private:
    static gboolean drawMask(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);

    GtkTopLayers& layers_;
    GtkWidget* mask_;
    bool showing_ = false;
    Style style_;
    double angle_ = 0;
    guint tickId_ = 0;
    Subscription touchBlock_;
};

}  // namespace platform
