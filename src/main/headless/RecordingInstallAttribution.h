#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/TrackingServices.h"

namespace headless {

// The install-attribution client, with every call written to the event log. The app token and event
// tokens identify the app to the service and never reach the log; an event is named by what it reports.
class RecordingInstallAttribution : public platform::InstallAttributionService {
  public:
    RecordingInstallAttribution(platform::InstallAttributionService& inner, std::shared_ptr<EventLog> log);

    void start(const platform::InstallAttributionConfig& config) override;
    void trackEvent(const platform::InstallAttributionEvent& event) override;
    void appWillOpenUrl(const std::string& url) override;

    // "becomeActive" for the known event token, "purchaseRevenue" for a product's revenue event token,
    // else "other".
    static const char* eventName(const std::string& eventToken);
    // The product whose revenue event token it is.
    static std::optional<std::string> purchasedProduct(const std::string& eventToken);

  private:
    platform::InstallAttributionService& inner_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
