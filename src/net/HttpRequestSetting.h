#pragma once

#include <string>

#include "common/StringDictionary.h"

// The app id and the two base URLs, fixed once for the run, and the table that turns a request kind of
// the title screen into a request-settings dictionary: "REQUEST_URL" and, when there is a form body,
// "REQUEST_DATA".
class HttpRequestSetting {
  public:
    static constexpr const char* kRequestUrl = "REQUEST_URL";
    static constexpr const char* kRequestData = "REQUEST_DATA";

    // The first call makes the shared settings from its arguments; later calls ignore theirs.
    static HttpRequestSetting& sharedInstanceTvxPfUrlSiteUrl(const std::string& appId,
                                                             const std::string& tvxPfUrl,
                                                             const std::string& siteUrl);

    HttpRequestSetting(std::string appId, std::string tvxPfUrl, std::string siteUrl);

    // Kinds 7 (game start), 8 (recovery check), 9 (recovery) and 16 (maintenance check); any other kind
    // gives an empty dictionary.
    StringDictionary setRequest(int kind) const;
    // The URL is tvxPfUrl followed by the path; the form body pairs are written without escaping.
    StringDictionary requestSettingWithUrlWithAppIdAndUDIDWithAdId(const std::string& path,
                                                                   bool withAppIdAndUdid,
                                                                   bool withAdId) const;

    const std::string& appId() const { return appId_; }
    const std::string& tvxPfUrl() const { return tvxPfUrl_; }
    const std::string& siteUrl() const { return siteUrl_; }

  private:
    const std::string appId_;
    const std::string tvxPfUrl_;
    const std::string siteUrl_;
};
