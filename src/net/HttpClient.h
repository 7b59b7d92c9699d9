#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/StringDictionary.h"
#include "platform/UrlLoader.h"

// The one shared client of the title screen's platform-server requests. It keeps nothing between requests,
// so any number may be outstanding, each with its own callbacks.
class HttpClient {
  public:
    // The answer body, a copy the receiver may change. An HTTP error status is no failure.
    using Success = std::function<void(platform::Bytes body)>;
    using Failed = std::function<void(const platform::UrlError& error)>;

    static HttpClient& sharedHttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends a POST described by the request-settings dictionary with the user agent of the app id, and
    // returns at once. Exactly one callback runs later, on the main loop.
    void requestSuccessFailedAppId(const StringDictionary& settings, Success success, Failed failed,
                                   const std::string& appId);
    // The success callback gets the body itself: the loader holds no other copy of it, so the receiver
    // owns a buffer of its own without the cost of a second one.
    static void handleRequestCompletion(const std::optional<platform::UrlError>& error, platform::Bytes body,
                                        const Success& success, const Failed& failed);

  private:
    HttpClient() = default;
};
