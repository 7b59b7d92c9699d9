#include "net/HttpClient.h"

#include <memory>
#include <mutex>
#include <utility>

#include "net/HttpRequestSetting.h"
#include "net/WebAccessUtil.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/RunLoop.h"

namespace {

struct SharedClient {
    std::mutex lock;
    std::unique_ptr<HttpClient> instance;
};

SharedClient& sharedClient() {
    static SharedClient shared;
    return shared;
}

}  // namespace

HttpClient& HttpClient::sharedHttpClient() {
    auto& shared = sharedClient();
    std::lock_guard guard(shared.lock);
    if (!shared.instance) {
        shared.instance.reset(new HttpClient());
        platform::ProgramState::onReset([] {
            auto& reset = sharedClient();
            std::lock_guard resetGuard(reset.lock);
            reset.instance.reset();
        });
    }
    return *shared.instance;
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
