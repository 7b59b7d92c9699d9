#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/TrackingServices.h"

namespace headless {

// The ad-conversion client, with every call written to the event log; the access code never is.
class RecordingAdConversion : public platform::AdConversionService {
  public:
    RecordingAdConversion(platform::AdConversionService& inner, std::shared_ptr<EventLog> log);

    void configure(const platform::AdConversionConfig& config) override;
    void sendFirstTracking(const std::string& accessCode, const std::string& returnUrl) override;
    void sendEvent(const std::string& accessCode, const std::string& actionCode,
                   const std::optional<std::string>& memberId = std::nullopt) override;

  private:
    platform::AdConversionService& inner_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
