#pragma once

#include "platform/TrackingServices.h"
#include "platform/linux/LinuxTrackingLog.h"

namespace platform {

// Records the ad-conversion calls into the tracking log, without the access code. The return URL of the
// first tracking call is recorded, not opened.
class LinuxAdConversionService : public AdConversionService {
  public:
    explicit LinuxAdConversionService(LinuxTrackingLog& log) : log_(log) {}

    void configure(const AdConversionConfig& config) override;
    void sendFirstTracking(const std::string& accessCode, const std::string& returnUrl) override;
    void sendEvent(const std::string& accessCode, const std::string& actionCode,
                   const std::optional<std::string>& memberId = std::nullopt) override;

  private:
    LinuxTrackingLog& log_;
};

}  // namespace platform
