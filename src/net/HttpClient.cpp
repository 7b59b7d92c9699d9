#include "net/HttpClient.h"

#include <memory>
#include <utility>

#include "net/HttpRequestSetting.h"
#include "net/WebAccessUtil.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/RunLoop.h"

namespace {

constinit platform::ProgramSlot<HttpClient> sharedClient;

}  // namespace

HttpClient& HttpClient::sharedHttpClient() {
    return sharedClient.get([] { return std::unique_ptr<HttpClient>(new HttpClient()); });
}

void HttpClient::requestSuccessFailedAppId(const StringDictionary& settings, Success success, Failed failed,
                                           const std::string& appId) {
    auto& services = platform::current();
    const auto url = settings.find(HttpRequestSetting::kRequestUrl);
    if (url == settings.end()) {
        // No caller builds such a dictionary; it fails like a request for an unusable URL would.
        platform::UrlError error{platform::UrlError::kDomain, platform::UrlError::BadUrl, "no request URL"};
        services.runLoop->post(
            [error, failed = std::move(failed)] { handleRequestCompletion(error, {}, {}, failed); });
        return;
    }
    platform::UrlRequest request;
    request.url = url->second;
    request.method = "POST";
    request.headers = {{"User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                          WebAccessUtil::getCustomUserAgentString(appId)}};
    if (auto data = settings.find(HttpRequestSetting::kRequestData); data != settings.end())
        request.body = data->second;
    // The loader's own time-out, cookie handling and redirects apply; a header value that holds CR, LF or
    // NUL is refused by the loader and ends in the failure callback.
    services.urlLoader->sendAsynchronous(request,
                                         [success = std::move(success), failed = std::move(failed)](
                                             std::optional<platform::UrlResponse>, platform::Bytes body,
                                             std::optional<platform::UrlError> error) {
                                             handleRequestCompletion(error, std::move(body), success, failed);
                                         });
}

void HttpClient::handleRequestCompletion(const std::optional<platform::UrlError>& error, platform::Bytes body,
                                         const Success& success, const Failed& failed) {
    if (error) {
        if (failed)
            failed(*error);
        return;
    }
    if (success)
        success(std::move(body));
}
