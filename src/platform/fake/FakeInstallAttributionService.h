/*
 * Appends a copy of each start, event and opened URL to a list of its own kind, in call order, and
 * sends nothing. As the lists are separate, the order between a start and an event can't be read
 * from them.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/TrackingServices.h"

namespace platform::fake {

// Keeps every call in memory, tokens included, so tests can tell the events apart.
class FakeInstallAttributionService : public InstallAttributionService {
  public:
    void start(const InstallAttributionConfig& config) override { starts_.push_back(config); }
    void trackEvent(const InstallAttributionEvent& event) override { events_.push_back(event); }
    void appWillOpenUrl(const std::string& url) override { openedUrls_.push_back(url); }

    // The references returned here show later calls too; copy a list to compare before and after.
    const std::vector<InstallAttributionConfig>& starts() const { return starts_; }
    const std::vector<InstallAttributionEvent>& events() const { return events_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  private:
    std::vector<InstallAttributionConfig> starts_;
    std::vector<InstallAttributionEvent> events_;
    std::vector<std::string> openedUrls_;
};

}  // namespace platform::fake
