#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AlertCenter.h"
#include "platform/UrlLoader.h"
#include "title/AppVersionCheckerDelegate.h"

// Asks the platform server which application version is current and offers a newer one in an alert that
// leads to the store page: forced (one button) or optional (two buttons), by the server's update type.
// One shared object for the whole run.
class AppVersionChecker {
  public:
    static constexpr const char* kRequestPath = "ios_app/appVersionCheck?app_id=";
    static constexpr std::uint32_t kAlertTypeForced = 0;
    static constexpr std::uint32_t kAlertTypeOptional = 1;

    static AppVersionChecker& sharedInstance();

    AppVersionChecker(const AppVersionChecker&) = delete;
    AppVersionChecker& operator=(const AppVersionChecker&) = delete;
    ~AppVersionChecker();

    // The delegate is held only while it lives; a released delegate reads as none.
    void setDelegate(AppVersionCheckerDelegate* delegate);
    AppVersionCheckerDelegate* delegate() const;

    // True while no newer version is known (from the start of each check).
    bool latestVersion() const { return latestVersion_; }
    void setLatestVersion(bool latest) { latestVersion_ = latest; }
    // kAlertTypeForced or kAlertTypeOptional.
    std::uint32_t alertType() const { return alertType_; }
    void setAlertType(std::uint32_t type) { alertType_ = type; }

    // Sends the check and returns at once; the answer is handled on the main loop.
    void checkAppVersion(const std::string& tvxPfUrl, const std::string& appId);
    // "1"/"4" force the update, "2"/"5" offer it; anything else keeps the type.
    void setUpdateType(const std::optional<std::string>& updateType);
    void showAlertWithAppStoreVersion(const std::string& version, const std::string& productTitle);
    void alertViewClickedButtonAtIndex(platform::AlertId alert, int buttonIndex);
    void launchAppStore();

    // The store page of the application.
    static std::string appStoreUrl();
    // The decimal number at the start of the text, as the platform reads a float from text; 0 without one.
    static float floatValue(const std::optional<std::string>& text);
    // The answers of the checks still outstanding.
    std::size_t outstandingChecks() const { return connections_.size(); }

  private:
    class Connection;

    AppVersionChecker() = default;
    void handleAnswer(const platform::Bytes& body);
    void finish(Connection* connection);

    bool latestVersion_ = false;
    std::uint32_t alertType_ = kAlertTypeForced;
    AppVersionCheckerDelegate* delegate_ = nullptr;
    std::weak_ptr<const void> delegateLifetime_;
    // Each check keeps its own answer buffer, so overlapping checks never mix their answers.
    std::vector<std::unique_ptr<Connection>> connections_;
    // The type each update alert on screen was shown with.
    std::map<platform::AlertId, std::uint32_t> shownAlertTypes_;
    // Alert callbacks outlive a checker that the program's reset released; this tells them.
    std::shared_ptr<const char> alive_ = std::make_shared<const char>(0);
};
