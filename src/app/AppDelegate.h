#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/PushNotification.h"
#include "platform/ApplicationHost.h"
#include "platform/Subscription.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakRef.h"
#include "title/AppVersionCheckerDelegate.h"

class AppVersionChecker;
class AudioPlayer;
class CustomAlert;
class MaterialDLViewController;

namespace platform::ui {
class Window;
}

// The application delegate: launch, becoming active, background and foreground, the URL scheme and the
// browser. It owns the window and the three music players, and carries the two flags that the notice
// popups read and write. The one delegate of the run is reached through sharedDelegate().
class AppDelegate : public PushNotification,
                    public platform::ApplicationDelegate,
                    public AppVersionCheckerDelegate {
  public:
    static constexpr const char* kDataLoadingMessage = "データ取得中・・・";
    static constexpr const char* kHasFirstRunKey = "udHasFirstRun";
    static constexpr const char* kBecomeActiveActionCode = "moliryjycczjbb28";

    // The newest delegate made becomes the shared one until it goes.
    AppDelegate();
    ~AppDelegate() override;

    // The delegate the application host calls; none before one is made or after it went.
    static AppDelegate* sharedDelegate();
    // Makes this object the host's delegate for as long as it lives.
    void attachToHost(platform::ApplicationHost& host);
    // The entry point's work: attaches a new delegate to the installed host. The caller keeps it for the
    // run and then drives the host's life cycle.
    static std::unique_ptr<AppDelegate> applicationMain();

    // Platform callbacks.
    bool applicationDidFinishLaunchingWithOptions(const platform::LaunchOptions& options) override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate();
    bool applicationOpenUrl(const std::string& url) override;
    bool applicationHandleOpenURL(const std::string& url);
    bool applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                       const std::string& sourceApplication);
    void applicationDidRegisterUserNotificationSettings(int types) override;
    void applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
        const std::string& identifier, const platform::NotificationPayload& payload,
        const std::function<void()>& completionHandler);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const platform::Bytes& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
    void applicationDidReceiveRemoteNotification(const platform::NotificationPayload& payload) override;

    // Observer of "SessionCheck": goes on with the launch once the session check has ended.
    void checkMemberStatus();
    void startDownloadView();
    void showDataLoadingView();
    void hideDataLoadingView();
    // True only on the first run; then records the first-run mark.
    bool isFirstRun();
    bool appOpenUrlScheme(const std::string& url);
    void deleteEachCookie();

    // AppVersionCheckerDelegate: only openBrowser is answered.
    bool respondsTo(Operation operation) const override;
    void openBrowser() override;

    // The ad-cookie server's page that hands the application's own scheme back.
    static std::string adCookieReturnUrl();
    // The first scheme of the first URL type in the information dictionary; "" without one.
    static std::string ownUrlScheme();
    // Base URLs that take the place of the build's at every launch of this program until its state is
    // reset (platform::ProgramState): a program that talks to servers of its own choosing, such as a local
    // operator server on free ports, sets them before the launch.
    static void overrideBaseUrls(std::string tvxPfUrl, std::string siteUrl);
    // Program-wide flags of the launch and of returns from the background.
    static bool sessionCheckPending();
    static bool returnedToForeground();

    // Properties.
    const std::string& appId() const { return appId_; }
    void setAppId(std::string appId) { appId_ = std::move(appId); }
    const std::string& tvxPfUrl() const { return tvxPfUrl_; }
    void setTvxPfUrl(std::string url) { tvxPfUrl_ = std::move(url); }
    const std::string& siteUrl() const { return siteUrl_; }
    void setSiteUrl(std::string url) { siteUrl_ = std::move(url); }
    bool popupRequest() const { return popupRequest_; }
    void setPopupRequest(bool popupRequest) { popupRequest_ = popupRequest; }
    bool appActive() const { return appActive_; }
    void setAppActive(bool active) { appActive_ = active; }
    platform::ui::Window* window() const { return window_.get(); }
    void setWindow(std::unique_ptr<platform::ui::Window> window);
    // The download screen, root of the window, while it exists.
    MaterialDLViewController* materialDLViewController() const;
    void setMaterialDLViewController(MaterialDLViewController* controller);
    AppVersionChecker* versionChecker() const { return versionChecker_; }
    void setVersionChecker(AppVersionChecker* checker) { versionChecker_ = checker; }
    const std::shared_ptr<AudioPlayer>& apBaseBgm() const { return apBaseBgm_; }
    void setApBaseBgm(std::shared_ptr<AudioPlayer> player) { apBaseBgm_ = std::move(player); }
    const std::shared_ptr<AudioPlayer>& apBattleBgm() const { return apBattleBgm_; }
    void setApBattleBgm(std::shared_ptr<AudioPlayer> player) { apBattleBgm_ = std::move(player); }
    const std::shared_ptr<AudioPlayer>& apAlbumBgm() const { return apAlbumBgm_; }
    void setApAlbumBgm(std::shared_ptr<AudioPlayer> player) { apAlbumBgm_ = std::move(player); }
    // New players of the three tracks in place of the ones held, which stop at once and let their tracks
    // go first, so that no track plays on under a new player.
    void makeMusicPlayers();
    const std::shared_ptr<CustomAlert>& dataLoadingView() const { return dataLoadingView_; }
    void setDataLoadingView(std::shared_ptr<CustomAlert> alert) { dataLoadingView_ = std::move(alert); }

  private:
    void showLaunchPush(const platform::LaunchOptions& options);
    void startTrackingServices();
    void registerUserAgent();
    void registerForPush();
    void sendBecomeActiveRequestsAndEvents();
    void deleteUserRecord();

    std::string appId_;
    std::string tvxPfUrl_;
    std::string siteUrl_;
    bool popupRequest_ = false;
    bool appActive_ = false;
    std::shared_ptr<AudioPlayer> apBaseBgm_;
    std::shared_ptr<AudioPlayer> apBattleBgm_;
    std::shared_ptr<AudioPlayer> apAlbumBgm_;
    std::unique_ptr<platform::ui::Window> window_;
    platform::ui::WeakRef<platform::ui::ViewController> materialDLViewController_;
    MaterialDLViewController* materialDLViewControllerPointer_ = nullptr;
    AppVersionChecker* versionChecker_ = nullptr;
    std::shared_ptr<CustomAlert> dataLoadingView_;
    platform::Subscription sessionCheckObserver_;
    platform::Subscription hostSubscription_;
};
