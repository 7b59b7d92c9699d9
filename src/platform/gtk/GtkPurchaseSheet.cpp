/*
 * Puts payment questions to the player one at a time. ask() queues a question and opens a dialog
 * if none is up; the response goes through onResponse() to answer(), which takes the front
 * question, closes the dialog, reports the outcome and moves on to the next. The question on
 * screen stays at the front of the queue until it is answered.
 */
#include "platform/gtk/GtkPurchaseSheet.h"

#include <utility>

#include "platform/NumberFormatter.h"

namespace platform {

namespace {
constexpr const char* kTitle = "購入の確認";
constexpr const char* kBuyLabel = "購入";
constexpr const char* kCancelLabel = "キャンセル";
}  // namespace

GtkPurchaseSheet::GtkPurchaseSheet(GtkWindow* parent) : parent_(parent) {
    g_object_ref(parent_);
}

GtkPurchaseSheet::~GtkPurchaseSheet() {
    if (dialog_) {
        // With the handler gone, destroying the dialog cannot call back into a sheet that is
        // itself being destroyed.
        g_signal_handlers_disconnect_by_data(dialog_, this);
        gtk_widget_destroy(dialog_);
    }
    g_object_unref(parent_);
}

std::string GtkPurchaseSheet::priceText(const StoreProduct& product) {
    NumberFormatter formatter;
    formatter.setLocale(product.priceLocale);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that "ja" and "ja_JP" both pass. A price of 1.99 in "en_US" becomes "1.99 (en_US)".
    if (product.priceLocale.rfind("ja", 0) == 0)
        return "¥" + formatter.stringFromNumber(product.price);
    return product.price + " (" + product.priceLocale + ")";
}

void GtkPurchaseSheet::ask(const Payment& payment, const std::optional<StoreProduct>& product,
                           SimulatedStore::Answer answer) {
    questions_.push_back({payment, product, std::move(answer)});
    if (!dialog_)
        showNext();
}

std::string GtkPurchaseSheet::text() const {
    return message_ ? gtk_label_get_text(GTK_LABEL(message_)) : "";
}

void GtkPurchaseSheet::showNext() {
    if (questions_.empty())
        return;
    const Question& question = questions_.front();
    const std::string name =
        question.product ? question.product->localizedTitle : question.payment.productIdentifier;
    const std::string price = question.product ? priceText(*question.product) : "";
    // A product named Coin at ¥120 gives 「Coin」を¥120で購入しますか？, while an unknown product shows its
    // identifier and no price.
    const std::string message =
        "「" + name + "」" + (price.empty() ? "" : "を" + price + "で") + "購入しますか？";
    dialog_ = gtk_dialog_new_with_buttons(kTitle, parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL),
                                          kCancelLabel, kCancelResponse, kBuyLabel, kBuyResponse, nullptr);
    gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER_ON_PARENT);
    message_ = gtk_label_new(message.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(message_), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(message_), 30);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog_));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_pack_start(GTK_BOX(content), message_, FALSE, FALSE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kBuyResponse);
    g_signal_connect(dialog_, "response", G_CALLBACK(onResponse), this);
    gtk_widget_show_all(dialog_);
    gtk_window_present(GTK_WINDOW(dialog_));
}

// Buy is a purchase; the cancel button, Escape and closing the window are the player's cancel.
void GtkPurchaseSheet::onResponse(GtkDialog*, gint response, gpointer data) {
    static_cast<GtkPurchaseSheet*>(data)->answer(response);
}

void GtkPurchaseSheet::answer(gint response) {
    if (!dialog_ || questions_.empty())
        return;
    // Moved out before the pop, because the callback inside is still needed once the dialog is
    // gone.
    Question question = std::move(questions_.front());
    questions_.pop_front();
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_widget_destroy(dialog_);
    dialog_ = nullptr;
    message_ = nullptr;
    // GTK reports Escape and closing with a negative response code, which cannot equal
    // kBuyResponse.
    question.answer(response == kBuyResponse ? StoreOutcome::purchase() : StoreOutcome::cancel());
    showNext();
}

}  // namespace platform
