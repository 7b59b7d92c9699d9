/*
 * Turns each install-attribution call into one JSON object tagged with the service and call names,
 * and hands it to the tracking log shared by reference.
 */
#include "platform/linux/LinuxInstallAttributionService.h"

namespace platform {

namespace {
constexpr const char* kService = "installAttribution";
}

void LinuxInstallAttributionService::start(const InstallAttributionConfig& config) {
    log_.append({{"service", kService},
                 {"call", "start"},
                 {"environment", config.environment},
                 {"logLevel", config.logLevel}});
}

void LinuxInstallAttributionService::trackEvent(const InstallAttributionEvent& event) {
    nlohmann::ordered_json line{{"service", kService}, {"call", "trackEvent"}};
    // The currency goes in only beside a revenue, so an event without one has neither key;
    // callbackParameters is written even when empty.
    if (event.revenue) {
        line["revenue"] = *event.revenue;
        line["currency"] = event.currency;
    }
    line["callbackParameters"] = event.callbackParameters;
    log_.append(std::move(line));
}

void LinuxInstallAttributionService::appWillOpenUrl(const std::string& url) {
    log_.append({{"service", kService}, {"call", "appWillOpenUrl"}, {"url", url}});
}

}  // namespace platform
