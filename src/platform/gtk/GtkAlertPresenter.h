#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "platform/AlertCenter.h"
#include "platform/Subscription.h"

namespace platform {

// Shows the alerts of the model as modal GTK dialogs over the app's window. Only the front alert (the
// newest) is on screen; an older one comes back when the ones in front of it go. A click on a dialog's
// button is the alert's button tap (AlertCenter::tapButton, which runs the callback); Escape, the
// window's close request and every other way out of a dialog count for nothing, so a button-less notice
// stays until the app itself dismisses it.
class GtkAlertPresenter {
  public:
    GtkAlertPresenter(AlertCenter& alerts, GtkWindow* parent);
    ~GtkAlertPresenter();
    GtkAlertPresenter(const GtkAlertPresenter&) = delete;
    GtkAlertPresenter& operator=(const GtkAlertPresenter&) = delete;

    // The dialog of a shown alert; null for an alert that is not shown.
    GtkWidget* dialogFor(AlertId id) const;
    // The label that holds an alert's message.
    GtkLabel* messageLabelFor(AlertId id) const;

  private:
    struct Shown {
        GtkWidget* dialog = nullptr;
        GtkWidget* title = nullptr;
        GtkWidget* message = nullptr;
        AlertId id = 0;
        GtkAlertPresenter* owner = nullptr;
    };

    void sync();
    Shown* make(const Alert& alert);
    static void close(Shown& shown);
    static void update(Shown& shown, const Alert& alert);
    static void response(GtkDialog* dialog, gint id, gpointer shown);
    static gboolean takeFocus(GtkWidget* dialog, GdkEvent* event, gpointer);
    static gboolean refuseClose(GtkWidget* widget, GdkEvent* event, gpointer);
    static gboolean refuseEscape(GtkWidget* widget, GdkEventKey* event, gpointer);

    AlertCenter& alerts_;
    GtkWindow* parent_;
    std::map<AlertId, std::unique_ptr<Shown>> shown_;
    Subscription observer_;
};

}  // namespace platform
