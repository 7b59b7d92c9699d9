#pragma once

#include <memory>
#include <string>

#include "common/CustomAlert.h"
#include "platform/Subscription.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform::ui

// The slide menu: the panel that slides in from the right over the game screen, with help, the reminder
// and sound switches and cache clearing as icons and a list of contact, user information, data transfer,
// supported devices, terms, the commercial-transactions notice, the privacy policy, the purchase history
// and close. An entry that leads to a page leaves its address in menuSelectURL and posts "SupportClose";
// the game screen then slides the menu out and loads the page. A link of the menu's own page is captured
// the same way, and handled by the game screen's next layout pass.
class TavrineMenuViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
  public:
    static constexpr const char* kInterfaceName = "TavrineMenuViewController";
    static constexpr const char* kCloseSelection = "CLOSE";
    // The menu's own page, among the app's resources; "{{appId}}" in it becomes the app id.
    static constexpr const char* kMenuPage = "menu_links.html";
    static constexpr const char* kTransferRefusal = "現在このボタンはご利用できません。";
    static constexpr const char* kCacheClearMessage =
        "キャッシュを削除した場合、\n一時的にページの読み込みに\n時間がかかることがございます。";
    static constexpr const char* kCacheClearButton = "削除";
    static constexpr const char* kCacheKeepButton = "キャンセル";
    static constexpr const char* kCacheClearedTitle = "削除完了";
    static constexpr const char* kCacheClearedMessage =
        "アプリキャッシュは30日経過後に\n自動的に削除されます。";
    static constexpr double kSlideDuration = 0.3;

    TavrineMenuViewController();
    ~TavrineMenuViewController() override;

    std::string className() const override { return "TavrineMenuViewController"; }

    // Properties the game screen sets.
    const std::string& appId() const { return appId_; }
    void setAppId(std::string appId) { appId_ = std::move(appId); }
    const std::string& tvxPfUrl() const { return tvxPfUrl_; }
    void setTvxPfUrl(std::string url) { tvxPfUrl_ = std::move(url); }
    const std::string& siteUrl() const { return siteUrl_; }
    void setSiteUrl(std::string url) { siteUrl_ = std::move(url); }
    bool transfer() const { return transfer_; }
    void setTransfer(bool transfer) { transfer_ = transfer; }
    bool menuOpen() const { return menuOpen_; }
    void setMenuOpen(bool open) { menuOpen_ = open; }
    float bgmVolume() const { return bgmVolume_; }
    void setBgmVolume(float volume) { bgmVolume_ = volume; }
    const std::string& localNotificationOnOff() const { return localNotificationOnOff_; }
    void setLocalNotificationOnOff(std::string value) { localNotificationOnOff_ = std::move(value); }
    const std::string& playBgmName() const { return playBgmName_; }
    void setPlayBgmName(std::string name) { playBgmName_ = std::move(name); }
    const std::string& menuSelectURL() const { return menuSelectURL_; }
    void setMenuSelectURL(std::string url) { menuSelectURL_ = std::move(url); }

    // Life cycle.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void statusBarFrameWillChange();
    void setStartPosition();
    void LayoutSetting();

    // The entries.
    void tapAboutPlayButton();
    void tapLocalNotificationOnOff();
    void tapSoundOnOffButton();
    void tapCacheClearButton();
    void tapContactButton();
    void tapUserInfoInputButton();
    void tapTransferButton();
    void tapDeviceAvailableButton();
    void tapRulesButton();
    void tapCommercialTransactionButton();
    void tapPrivacyPolicyButton();
    void tapPurchaseDataButton();
    void tapCloseButton();
    void enableAlert();
    // The confirmation's callback: only a tap of "削除" (index 0) clears the cache.
    CustomAlert::TapButton tapCacheClearAlert();

    void changeBgmVolume();
    void saveBgmVolume();
    void saveLocalNotificationOnOff();
    void notificationMenuClose();

    bool webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView& webView,
                                                         const platform::UrlRequest& request,
                                                         platform::NavigationType navigationType) override;

    // The volume text as stored: "%f" with a decimal point whatever the locale.
    static std::string volumeText(float volume);

    // The frames of the panel and of the game screen's blank panel behind it, at rest, slid in and slid
    // out, for the application frame's height and the system version.
    struct SlideFrames {
        platform::ui::Rect rest;
        platform::ui::Rect menuIn;
        platform::ui::Rect menuOut;
        platform::ui::Rect blankIn;
        platform::ui::Rect blankOut;
    };
    static SlideFrames slideFrames(bool tablet, double height, bool modern);

    struct Outlets {
        platform::ui::Label* baseLabel = nullptr;
        platform::ui::ImageView* supportHeader = nullptr;
        platform::ui::ImageView* settingBackImage = nullptr;
        platform::ui::Button* closeButton = nullptr;
        platform::ui::ImageView* topLine = nullptr;
        platform::ui::ImageView* underLine = nullptr;
        platform::ui::Button* aboutPlayButton = nullptr;
        platform::ui::Button* localNotificationOnOffButton = nullptr;
        platform::ui::Button* soundOnOffButton = nullptr;
        platform::ui::Button* cacheClearButton = nullptr;
        platform::ui::ImageView* iconBackgroundImageView = nullptr;
        platform::ui::ImageView* supportList = nullptr;
        platform::ui::Button* contactButton = nullptr;
        platform::ui::Button* userInfoInputButton = nullptr;
        platform::ui::Button* transferButton = nullptr;
        platform::ui::Button* deviceAvailableButton = nullptr;
        platform::ui::Button* rulesButton = nullptr;
        platform::ui::Button* commercialTransactionButton = nullptr;
        platform::ui::Button* privacyPolicyButton = nullptr;
        platform::ui::Button* purchaseDataButton = nullptr;
        platform::ui::WebView* supportWebView = nullptr;
    };
    const Outlets& outlets() const { return outlets_; }

  private:
    void findOutlets();
    void bindEntries();
    void loadMenuPage();
    void select(const std::string& url);
    void selectOutsideTransfer(const std::string& url);
    void clearCacheAfterConfirmation(int buttonIndex);
    static double applicationFrameHeight();

    std::string appId_;
    std::string tvxPfUrl_;
    std::string siteUrl_;
    bool transfer_ = false;
    bool menuOpen_ = false;
    float bgmVolume_ = 1;
    std::string localNotificationOnOff_ = "1";
    std::string playBgmName_ = "quarlo_base";
    std::string menuSelectURL_;
    std::shared_ptr<CustomAlert> showAlertManager_;
    Outlets outlets_;
    platform::Subscription statusBarObserver_;
    platform::Subscription webViewDelegate_;
};
