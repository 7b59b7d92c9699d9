#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

struct InstallAttributionConfig {
    std::string appToken;
    std::string environment;  // "production"
    int logLevel = 0;
};

struct InstallAttributionEvent {
    std::string eventToken;
    // Sent only when present, in the currency given with it ("JPY").
    std::optional<double> revenue;
    std::string currency;
    std::map<std::string, std::string> callbackParameters;  // such as "VID"
};

// The install-attribution service's client: started at launch, then told of events and of every address
// that opens the app. No call blocks or answers.
class InstallAttributionService {
  public:
    virtual ~InstallAttributionService() = default;
    virtual void start(const InstallAttributionConfig& config) = 0;
    virtual void trackEvent(const InstallAttributionEvent& event) = 0;
    virtual void appWillOpenUrl(const std::string& url) = 0;
};

struct AdConversionConfig {
    // How the service identifies the device: by the advertising identifier, hashed, not by all means.
    std::string identifier = "IdentifierForAdvertising";
    bool hashed = true;
    bool all = false;
};

// The ad-conversion service's client. The service's own client blocks the calling thread for up to 5 s
// per call; this one never blocks, and nothing it does is answered.
class AdConversionService {
  public:
    virtual ~AdConversionService() = default;
    virtual void configure(const AdConversionConfig& config) = 0;
    virtual void sendFirstTracking(const std::string& accessCode, const std::string& returnUrl) = 0;
    virtual void sendEvent(const std::string& accessCode, const std::string& actionCode,
                           const std::optional<std::string>& memberId = std::nullopt) = 0;
};

}  // namespace platform
