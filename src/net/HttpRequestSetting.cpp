/*
 * Turns a numeric request kind into the dictionary that HttpClient posts. setRequest looks the
 * kind up in a constant table and hands the row's path and two flags to the builder, which joins
 * the path to the base URL and appends the chosen form fields. The strings given at creation never
 * change, so results for one kind differ only through the device id and the stored ad id, which
 * are read again on each call that needs them.
 */
#include "net/HttpRequestSetting.h"

#include <memory>
#include <utility>

#include "common/UserDefaultsKeys.h"
#include "net/DeviceIdUtil.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/UserDefaults.h"

namespace {

struct RequestKind {
    int kind;
    const char* path;
    bool withAppIdAndUdid;
    bool withAdId;
};

// Rows are matched by number, so their order is free but a second row with the same kind would
// never be reached. The paths have no leading slash and are joined without a separator, so the
// base URL has to end with its own.
constexpr RequestKind kRequestKinds[] = {
    {7, "ios_app/gameStartRequest", true, true},
    {8, "ios_app/recovery_confirm_request", true, false},
    {9, "ios_app/recovery_request", true, false},
    {16, "ios_app/maintenance_check", false, false},
};

constinit platform::ProgramSlot<HttpRequestSetting> sharedSettings;

}  // namespace

HttpRequestSetting& HttpRequestSetting::sharedInstanceTvxPfUrlSiteUrl(const std::string& appId,
                                                                      const std::string& tvxPfUrl,
                                                                      const std::string& siteUrl) {
    return sharedSettings.get([&] { return std::make_shared<HttpRequestSetting>(appId, tvxPfUrl, siteUrl); });
}

HttpRequestSetting::HttpRequestSetting(std::string appId, std::string tvxPfUrl, std::string siteUrl)
    : appId_(std::move(appId)), tvxPfUrl_(std::move(tvxPfUrl)), siteUrl_(std::move(siteUrl)) {}

StringDictionary HttpRequestSetting::setRequest(int kind) const {
    for (const auto& entry : kRequestKinds)
        if (entry.kind == kind)
            return requestSettingWithUrlWithAppIdAndUDIDWithAdId(entry.path, entry.withAppIdAndUdid,
                                                                 entry.withAdId);
    // Without REQUEST_URL in the dictionary, HttpClient posts a BadUrl failure to the run loop
    // instead of sending.
    return {};
}

StringDictionary HttpRequestSetting::requestSettingWithUrlWithAppIdAndUDIDWithAdId(const std::string& path,
                                                                                   bool withAppIdAndUdid,
                                                                                   bool withAdId) const {
    // The values go out unescaped, in the form the platform server has always received them.
    std::string body;
    if (withAppIdAndUdid)
        body = "app_id=" + appId_ + "&phone_identifier_key=" + DeviceIdUtil::getDeviceId();
    if (withAdId) {
        // A missing ad id still sends the field, as "ad_id=" with nothing after it.
        const std::string adId =
            platform::current().userDefaults->stringForKey(UserDefaultsKeys::kAdId).value_or("");
        if (!body.empty())
            body += "&";
        body += "ad_id=" + adId;
    }
    StringDictionary settings{{kRequestUrl, tvxPfUrl_ + path}};
    // Kind 16 sets neither flag, so its body stays empty and the key is left out rather than set
    // to "".
    if (!body.empty())
        settings[kRequestData] = body;
    return settings;
}
