/*
 * Logs each call to the attribution client, then forwards it unchanged. Event tokens are
 * translated for the log by two lookups, first a small table of known events and then the purchase
 * products in the build settings, while the inner client still gets the real token.
 */
#include "main/headless/RecordingInstallAttribution.h"

#include <utility>

#include "BuildSettings.h"

namespace headless {

namespace {

constexpr const char* kEventType = "tracking";
constexpr const char* kService = "installAttribution";

struct KnownEvent {
    const char* token;
    const char* name;
};
// An event added here gets its own name in the log instead of "other".
constexpr KnownEvent kKnownEvents[] = {
    {BuildSettings::kInstallAttributionActiveEventToken, "becomeActive"},
};

}  // namespace

RecordingInstallAttribution::RecordingInstallAttribution(platform::InstallAttributionService& inner,
                                                         std::shared_ptr<EventLog> log)
    : inner_(inner), log_(std::move(log)) {}

const char* RecordingInstallAttribution::eventName(const std::string& eventToken) {
    // The table is searched before the products, so its name would win if a token stood in both.
    for (const auto& known : kKnownEvents) {
        if (eventToken == known.token)
            return known.name;
    }
    return purchasedProduct(eventToken) ? "purchaseRevenue" : "other";
}

// Compares the token with each product's revenue token and returns the first match. eventName()
// uses only whether there is one, trackEvent() also the product id.
std::optional<std::string> RecordingInstallAttribution::purchasedProduct(const std::string& eventToken) {
    for (const auto& product : BuildSettings::kPurchaseProducts) {
        if (eventToken == product.revenueEventToken)
            return product.productId;
    }
    return std::nullopt;
}

void RecordingInstallAttribution::start(const platform::InstallAttributionConfig& config) {
    log_->add(kEventType, {{"service", kService},
                           {"call", "start"},
                           {"environment", config.environment},
                           {"logLevel", config.logLevel}});
    inner_.start(config);
}

void RecordingInstallAttribution::trackEvent(const platform::InstallAttributionEvent& event) {
    nlohmann::json fields = {{"service", kService},
                             {"call", "trackEvent"},
                             {"event", eventName(event.eventToken)},
                             {"callbackParameters", event.callbackParameters}};
    // Present only for a product's revenue token. A purchase of "p1" for 120 is logged with event
    // "purchaseRevenue", product "p1", revenue 120 and its currency.
    if (auto product = purchasedProduct(event.eventToken))
        fields["product"] = *product;
    // The currency is logged only beside a revenue, as it says nothing without an amount.
    if (event.revenue) {
        fields["revenue"] = *event.revenue;
        fields["currency"] = event.currency;
    }
    log_->add(kEventType, std::move(fields));
    inner_.trackEvent(event);
}

void RecordingInstallAttribution::appWillOpenUrl(const std::string& url) {
    log_->add(kEventType, {{"service", kService}, {"call", "appWillOpenUrl"}, {"url", url}});
    inner_.appWillOpenUrl(url);
}

}  // namespace headless
