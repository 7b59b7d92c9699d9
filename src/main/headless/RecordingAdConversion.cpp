/*
 * Writes an entry for each call to the event log and then passes the call with unchanged arguments
 * to the wrapped client. Because the entry comes first, it stands before anything the inner call
 * may cause to be logged. The entries share one event type and service name and differ in their
 * "call" field.
 */
#include "main/headless/RecordingAdConversion.h"

#include <utility>

namespace headless {

namespace {
constexpr const char* kEventType = "tracking";
constexpr const char* kService = "adConversion";
}  // namespace

// The inner client is held by reference and must outlive this object; the log is shared and must
// not be null.
RecordingAdConversion::RecordingAdConversion(platform::AdConversionService& inner,
                                             std::shared_ptr<EventLog> log)
    : inner_(inner), log_(std::move(log)) {}

void RecordingAdConversion::configure(const platform::AdConversionConfig& config) {
    log_->add(kEventType, {{"service", kService},
                           {"call", "configure"},
                           {"identifier", config.identifier},
                           {"hashed", config.hashed},
                           {"all", config.all}});
    inner_.configure(config);
}

void RecordingAdConversion::sendFirstTracking(const std::string& accessCode, const std::string& returnUrl) {
    log_->add(kEventType, {{"service", kService}, {"call", "sendFirstTracking"}, {"returnUrl", returnUrl}});
    inner_.sendFirstTracking(accessCode, returnUrl);
}

void RecordingAdConversion::sendEvent(const std::string& accessCode, const std::string& actionCode,
                                      const std::optional<std::string>& memberId) {
    nlohmann::json fields = {{"service", kService}, {"call", "sendEvent"}, {"actionCode", actionCode}};
    // The key is left out when there is no member, which keeps that case apart from an empty id.
    if (memberId)
        fields["memberId"] = *memberId;
    log_->add(kEventType, std::move(fields));
    inner_.sendEvent(accessCode, actionCode, memberId);
}

}  // namespace headless
