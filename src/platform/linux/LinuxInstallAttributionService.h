#pragma once

#include "platform/TrackingServices.h"
#include "platform/linux/LinuxTrackingLog.h"

namespace platform {

// Records the install-attribution calls into the tracking log, without the app token and event tokens.
class LinuxInstallAttributionService : public InstallAttributionService {
  public:
    explicit LinuxInstallAttributionService(LinuxTrackingLog& log) : log_(log) {}

    void start(const InstallAttributionConfig& config) override;
    void trackEvent(const InstallAttributionEvent& event) override;
    void appWillOpenUrl(const std::string& url) override;

  private:
    LinuxTrackingLog& log_;
};

}  // namespace platform
