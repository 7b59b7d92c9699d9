/*
 * Records each call as one JSON entry in the log and contacts no service itself.
 */
#include "platform/linux/LinuxAdConversionService.h"

namespace platform {

namespace {
constexpr const char* kService = "adConversion";
}

void LinuxAdConversionService::configure(const AdConversionConfig& config) {
    log_.append({{"service", kService},
                 {"call", "configure"},
                 {"identifier", config.identifier},
                 {"hashed", config.hashed},
                 {"all", config.all}});
}

// The first argument is left out of the record.
void LinuxAdConversionService::sendFirstTracking(const std::string&, const std::string& returnUrl) {
    log_.append({{"service", kService}, {"call", "sendFirstTracking"}, {"returnUrl", returnUrl}});
}

void LinuxAdConversionService::sendEvent(const std::string&, const std::string& actionCode,
                                         const std::optional<std::string>& memberId) {
    // An ordered object keeps the fields as written here, with memberId last. Without a member the
    // key is absent, not null, and the unnamed first argument is not recorded.
    nlohmann::ordered_json line{{"service", kService}, {"call", "sendEvent"}, {"actionCode", actionCode}};
    if (memberId)
        line["memberId"] = *memberId;
    log_.append(std::move(line));
}

}  // namespace platform
