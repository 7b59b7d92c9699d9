/*
 * Each call is appended to one of three vectors, one per kind of call, and nothing is sent on. The
 * order of calls is kept within a vector but not between them, so whether an event came before a
 * first tracking cannot be read back.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/TrackingServices.h"

namespace platform::fake {

// Keeps every call in memory, access codes included.
class FakeAdConversionService : public AdConversionService {
  public:
    struct FirstTracking {
        std::string accessCode;
        std::string returnUrl;
    };
    struct Event {
        std::string accessCode;
        std::string actionCode;
        // Stays nullopt when the caller passes no member, which keeps that case distinct from an
        // empty string.
        std::optional<std::string> memberId;
    };

    void configure(const AdConversionConfig& config) override { configurations_.push_back(config); }
    void sendFirstTracking(const std::string& accessCode, const std::string& returnUrl) override {
        firstTrackings_.push_back({accessCode, returnUrl});
    }
    void sendEvent(const std::string& accessCode, const std::string& actionCode,
                   const std::optional<std::string>& memberId = std::nullopt) override {
        events_.push_back({accessCode, actionCode, memberId});
    }

    // The getters return the live vectors, so later calls show up in them, but a reference to an
    // element may dangle after the next push_back.
    const std::vector<AdConversionConfig>& configurations() const { return configurations_; }
    const std::vector<FirstTracking>& firstTrackings() const { return firstTrackings_; }
    const std::vector<Event>& events() const { return events_; }

  private:
    std::vector<AdConversionConfig> configurations_;
    std::vector<FirstTracking> firstTrackings_;
    std::vector<Event> events_;
};

}  // namespace platform::fake
