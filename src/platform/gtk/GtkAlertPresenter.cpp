/*
 * Mirrors the alert list in GTK dialogs. A change of the list runs sync, which closes dialogs
 * whose alert is gone, makes missing ones, refreshes the texts and leaves just the last alert's
 * dialog showing. A button click goes back through response to AlertCenter::tapButton; the dialog
 * itself closes only when its alert leaves the list. The signals carry a pointer to the dialog's
 * Shown record, so the record must outlive the connections.
 */
#include "platform/gtk/GtkAlertPresenter.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr int kMessageWidthChars = 30;

GtkWidget* wrappingLabel() {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kMessageWidthChars);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    return label;
}

}  // namespace

GtkAlertPresenter::GtkAlertPresenter(AlertCenter& alerts, GtkWindow* parent)
    : alerts_(alerts), parent_(parent) {
    g_object_ref(parent_);
    observer_ = alerts_.observeChanges([this] { sync(); });
    // Alerts already listed before the observer was added get their dialogs here.
    sync();
}

GtkAlertPresenter::~GtkAlertPresenter() {
    // The observer goes first, so that no change of the list can run sync while the dialogs are
    // being closed.
    observer_.reset();
    for (auto& [id, shown] : shown_)
        close(*shown);
    g_object_unref(parent_);
}

GtkWidget* GtkAlertPresenter::dialogFor(AlertId id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second->dialog;
}

GtkLabel* GtkAlertPresenter::messageLabelFor(AlertId id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : GTK_LABEL(found->second->message);
}

void GtkAlertPresenter::sync() {
    const std::vector<Alert>& alerts = alerts_.alerts();
    for (auto it = shown_.begin(); it != shown_.end();) {
        const bool still =
            std::any_of(alerts.begin(), alerts.end(), [&](const Alert& a) { return a.id == it->first; });
        if (still) {
            ++it;
            continue;
        }
        // close uses the record, so it runs before erase frees it; erase gives the next iterator,
        // so the loop header does not advance.
        close(*it->second);
        it = shown_.erase(it);
    }
    for (const Alert& alert : alerts) {
        auto found = shown_.find(alert.id);
        Shown* shown = found != shown_.end() ? found->second.get() : make(alert);
        update(*shown, alert);
        // The last alert is the front one: with ids 4, 7 and 9, the dialog of 9 is presented and
        // the other two are hidden.
        const bool front = alert.id == alerts.back().id;
        if (front)
            gtk_window_present(GTK_WINDOW(shown->dialog));
        else
            gtk_widget_hide(shown->dialog);
    }
}

GtkAlertPresenter::Shown* GtkAlertPresenter::make(const Alert& alert) {
    auto owned =
        std::make_unique<Shown>(Shown{gtk_dialog_new(), wrappingLabel(), wrappingLabel(), alert.id, this});
    // The record lives on the heap, so this pointer, which the signals below also hold, stays
    // valid when owned moves into the map.
    Shown* shown = owned.get();
    GtkWindow* window = GTK_WINDOW(shown->dialog);
    gtk_window_set_transient_for(window, parent_);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_deletable(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_title(window, alert.title.c_str());
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(shown->dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 8);
    gtk_box_pack_start(GTK_BOX(content), shown->title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), shown->message, FALSE, FALSE, 0);
    // A button's response id is its index: with the buttons Cancel and OK, a click on OK arrives
    // as 1.
    for (std::size_t i = 0; i < alert.buttons.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(shown->dialog), alert.buttons[i].c_str(), static_cast<gint>(i));
    g_signal_connect(shown->dialog, "response", G_CALLBACK(response), shown);
    g_signal_connect(shown->dialog, "delete-event", G_CALLBACK(refuseClose), shown);
    g_signal_connect(shown->dialog, "key-press-event", G_CALLBACK(refuseEscape), shown);
    g_signal_connect(shown->dialog, "map-event", G_CALLBACK(takeFocus), shown);
    // Shows the content but not the dialog, which sync presents or hides. update has to run after
    // this, because show_all also reveals labels that are empty.
    gtk_widget_show_all(content);
    shown_[alert.id] = std::move(owned);
    return shown;
}

void GtkAlertPresenter::close(Shown& shown) {
    // Disconnecting first keeps the destroy from running a handler on a record that is about to be
    // freed.
    g_signal_handlers_disconnect_by_data(shown.dialog, &shown);
    gtk_widget_destroy(shown.dialog);
}

void GtkAlertPresenter::update(Shown& shown, const Alert& alert) {
    gchar* markup = g_markup_printf_escaped("<b>%s</b>", alert.title.c_str());
    gtk_label_set_markup(GTK_LABEL(shown.title), markup);
    g_free(markup);
    gtk_widget_set_visible(shown.title, !alert.title.empty());
    gtk_label_set_text(GTK_LABEL(shown.message), alert.message.c_str());
    gtk_widget_set_visible(shown.message, !alert.message.empty());
    const bool left = alert.messageLeftAligned;
    gtk_label_set_justify(GTK_LABEL(shown.message), left ? GTK_JUSTIFY_LEFT : GTK_JUSTIFY_CENTER);
    gtk_label_set_xalign(GTK_LABEL(shown.message), left ? 0.0f : 0.5f);
}

// Button clicks come with their index; the close request comes as a negative response and is ignored.
void GtkAlertPresenter::response(GtkDialog*, gint id, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    if (id < 0)
        return;
    shown->owner->alerts_.tapButton(shown->id, id);
}

// The front alert takes the keyboard, also where no window manager hands the focus to a new dialog.
gboolean GtkAlertPresenter::takeFocus(GtkWidget* dialog, GdkEvent*, gpointer) {
    gtk_window_present(GTK_WINDOW(dialog));
    return FALSE;
}

// TRUE keeps GTK from destroying the dialog on a close request while its alert is still listed.
gboolean GtkAlertPresenter::refuseClose(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

gboolean GtkAlertPresenter::refuseEscape(GtkWidget*, GdkEventKey* event, gpointer) {
    // Other keys return FALSE, so Tab, Enter and Space still reach the buttons.
    return event->keyval == GDK_KEY_Escape ? TRUE : FALSE;
}

}  // namespace platform
