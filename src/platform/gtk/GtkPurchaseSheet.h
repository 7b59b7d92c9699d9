#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <optional>
#include <string>

#include "platform/SimulatedStore.h"

namespace platform {

// The store's purchase sheet on the desktop: a modal dialog over the app's window that names the
// product and its price and asks the player to buy or cancel, as the phone's store does before it takes
// a payment. Closing the sheet any other way counts as cancelling. Payments that come while a sheet is
// open wait their turn.
class GtkPurchaseSheet {
  public:
    static constexpr gint kCancelResponse = 0;
    static constexpr gint kBuyResponse = 1;

    explicit GtkPurchaseSheet(GtkWindow* parent);
    ~GtkPurchaseSheet();
    GtkPurchaseSheet(const GtkPurchaseSheet&) = delete;
    GtkPurchaseSheet& operator=(const GtkPurchaseSheet&) = delete;

    // The store's authorizer (SimulatedStore::setAuthorizer).
    void ask(const Payment& payment, const std::optional<StoreProduct>& product,
             SimulatedStore::Answer answer);

    // The sheet on screen, null when none is.
    GtkWidget* dialog() const { return dialog_; }
    // What the sheet says: the product's name and its price.
    std::string text() const;
    // "¥120" in a yen locale; other currencies as the number and the locale.
    static std::string priceText(const StoreProduct& product);

  private:
    struct Question {
        Payment payment;
        std::optional<StoreProduct> product;
        SimulatedStore::Answer answer;
    };

    void showNext();
    void answer(gint response);
    static void onResponse(GtkDialog* dialog, gint response, gpointer sheet);

    GtkWindow* parent_;
    std::deque<Question> questions_;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* message_ = nullptr;
};

}  // namespace platform
