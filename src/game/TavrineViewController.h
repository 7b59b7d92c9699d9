#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/CustomAlert.h"
#include "common/StringDictionary.h"
#include "platform/MoviePlayer.h"
#include "platform/PaymentQueue.h"
#include "platform/ProductRequestFactory.h"
#include "platform/Subscription.h"
#include "platform/UrlLoader.h"
#include "platform/WebViewBackend.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "purchase/ReceiptReader.h"

class AppDelegate;
class ItemInfo;
class PopupViewController;
class TavrineMenuViewController;

namespace platform::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class View;
}  // namespace platform::ui

// The game screen: the game's pages in one full-screen web view with the footer bar, the slide menu and
// the notice popups around it. The title screen makes it, hands over the values below and presents it;
// it then stays for the rest of the run.
//
// This header is the class's face: its operations and its state, one struct per concern. Each concern's
// operations, constants and own helpers live in the source file named after the class and the concern
// (src/game/TavrineViewControllerLayout.cpp, src/media/TavrineViewControllerMusic.cpp, ...). A concern
// whose helpers need the class's state declares one nested type for them below and defines it there.
class TavrineViewController : public platform::ui::ViewController,
                              public platform::ui::WebViewDelegate,
                              public platform::UrlConnectionDelegate,
                              public platform::PaymentTransactionObserver,
                              public platform::ProductsRequestDelegate {
  public:
    static constexpr const char* kInterfaceName = "TavrineViewController";

    // The first page (loadOption), as the title screen chooses it.
    static constexpr std::int32_t LoadOptionCallbackPage = 0;
    static constexpr std::int32_t LoadOptionStartPage = 1;
    static constexpr std::int32_t LoadOptionStartPageWithHeaders = 2;

    TavrineViewController();
    ~TavrineViewController() override;

    std::string className() const override { return "TavrineViewController"; }
    // From system version 7 the status bar lies over the black strip above the page, so its content is
    // drawn light.
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::ui::StatusBarStyle::LightContent;
    }

    // ---------------------------------------------------------------------------------------------------
    // Hand-over from the presenter, set after the screen is made and before it is shown.
    const std::string& appId() const { return handOver_.appId; }
    void setAppId(std::string appId) { handOver_.appId = std::move(appId); }
    const std::string& tvxPfUrl() const { return handOver_.tvxPfUrl; }
    void setTvxPfUrl(std::string url) { handOver_.tvxPfUrl = std::move(url); }
    const std::string& siteUrl() const { return handOver_.siteUrl; }
    void setSiteUrl(std::string url) { handOver_.siteUrl = std::move(url); }
    bool transfer() const { return handOver_.transfer; }
    void setTransfer(bool transfer) { handOver_.transfer = transfer; }
    bool bgmPlaying() const { return handOver_.bgmPlaying; }
    void setBgmPlaying(bool playing) { handOver_.bgmPlaying = playing; }
    // The first page: 0 the stored callback page, 1 the platform's start page, 2 that page requested with
    // the header fields of cookieDict; any other value loads nothing.
    std::int32_t loadOption() const { return handOver_.loadOption; }
    void setLoadOption(std::int32_t option) { handOver_.loadOption = option; }
    // Request header fields (name to value) of the first page; present only with load option 2.
    const std::optional<StringDictionary>& cookieDict() const { return handOver_.cookieDict; }
    void setCookieDict(std::optional<StringDictionary> fields) { handOver_.cookieDict = std::move(fields); }

    // The two pages built from the hand-over.
    std::string startPageUrl() const;
    std::string transferStartPageUrl() const;

    // ---------------------------------------------------------------------------------------------------
    // View load, first page, teardown (TavrineViewController.cpp).
    void loadView() override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() {}
    // Loads the first page for loadOption.
    void DisplaySitetop();
    // Loads the start page.
    void moveSiteTop();
    // Observer of "TavrineViewActive": re-arms the reminders when they are enabled.
    void tavrineViewActive();

    // Page-load cycle (...PageLoad.cpp; the decision is in ...Commands.cpp).
    bool webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView& webView,
                                                         const platform::UrlRequest& request,
                                                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                     const platform::WebError& error) override;
    void showActivityIndicator();
    void hideActivityIndicator();
    void finishLoadSetting();
    // The callback of the network-error alert: its button reloads the web view.
    CustomAlert::TapButton tapConnectitonErrorAlert();

    // Tool bar (...Toolbar.cpp).
    void tapFirstButton();
    void tapSecondButton();
    void tapThirdButton();
    void tapFourthButton();
    void tapReloadButton();
    void tapBackButton();

    // Layout (...Layout.cpp).
    void LayoutSetting(bool initial);
    // Observer of the status bar's coming frame change.
    void statusBarFrameWillChange();

    // In-page commands (...Commands.cpp, ...Links.cpp).
    // NO when the command was handled here (codes 1, 2, 5, 6, 7), YES for codes 0, 3 and 4.
    bool setLinkKeyAction(const std::string& url);
    void startApplication(const std::string& command);
    void saveImage(const std::string& imageUrl);
    void savingImageIsFinishedDidFinishSavingWithErrorContextInfo(bool saved);
    void playMovie();
    std::unique_ptr<platform::MoviePlayer> makeMoviePlayer(const std::string& fileName);
    void moviePlayBackDidFinish(platform::MoviePlayer::FinishReason reason);
    // The callback of the transfer-error alert ("YES" tries again, "NO" leaves the screen).
    CustomAlert::TapButton tapTrasferErrorAlert();

    // Session cookie (...Vsid.cpp): records a changed "vsid" cookie in the user record.
    void saveVsid();

    // Native requests (...Native.cpp) and their dispatcher (...Dispatch.cpp). Every sending operation
    // expects `connected` to be set by its caller.
    platform::UrlConnection* postRegistDeviceTime();
    platform::UrlConnection* postUserStatus();
    platform::UrlConnection* postDeviceToken();
    void postRegistAdId();
    bool isDeviceTokenRequest() const;
    bool isForceDeviceTokenRequest() const;
    void retryConnectionDeviceTokenId();
    void responsePostUserStatus(const std::optional<std::string>& status);
    // The truth value of an answer's flag as the footer reads it: a text is true when, after leading
    // blanks, an optional sign and leading zeros, it begins with 1 to 9, "Y" or "T" in either case; a
    // number is true when it is not 0.
    static bool boolValue(const nlohmann::json& value);

    // UrlConnectionDelegate: every native connection reports here.
    void connectionDidReceiveResponse(const platform::UrlResponse& response) override;
    void connectionDidReceiveData(const platform::Bytes& chunk) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::UrlError& error) override;

    // Setting lists (...Settings.cpp).
    void loadDownloadFile();
    void loadSettingFile(const std::string& listName);
    void loadBGMSettingFile(const std::string& listName);
    void loadLocalPushMessageFile();
    void loadFooterPatternFile();
    // The list's text; none when the file is missing or not UTF-8.
    std::optional<std::string> setFileData(const std::string& listName);
    void setBGMSettigList(const std::string& listName, std::vector<std::string> first,
                          std::vector<std::string> second);
    void setLocalPushMessageWithMessageWithContainerWithBaseKey(const std::string& key,
                                                                const std::string& text,
                                                                StringDictionary& dictionary,
                                                                const std::string& prefix);
    void setFooterPatternFor(const std::string& line);
    const std::map<std::string, std::vector<std::string>>& footerPattern() const {
        return settings_.footerPattern;
    }
    void setFooterPattern(std::map<std::string, std::vector<std::string>> pattern) {
        settings_.footerPattern = std::move(pattern);
    }
    // "downloads" inside the caches directory.
    static std::string downloadsDirectory();

    // Music (src/media/TavrineViewControllerMusic.cpp).
    void checkBgm(const std::string& url);
    bool setChangeBGM(const std::string& url, const std::vector<std::string>& keywordList,
                      const std::vector<std::string>& noPlayList, const std::string& trackName);
    // The flag has no effect; it is kept because callers pass it.
    // Takes the name by value: callers pass the field that this operation clears.
    void changeBGM(std::string trackName, bool flag);
    float getBgmVolume();

    // Footer bar (...Footer.cpp; its tables are TavrineViewFooter's).
    void initFooterButtonImage();
    // Sets the footer for the page that finished loading; may send the user-status request.
    void footerSetting(const std::string& url);
    // Stores the bar type, mapped in review mode.
    void setFooterBarType(std::int32_t type);
    // Slot key to button name, as TavrineViewFooter::getFooterBarImages gives it.
    void setFooterButtonImage(const std::map<std::string, std::string>& images);
    void footerButtonEnable(bool on);
    void footerButtonEnableWithButton(bool on, const std::string& slot);
    void footerButtonEnableWithName(bool on, const std::string& name);
    bool isShowingRecommendButton() const;
    // Whether the footer is released for good.
    bool checkReleaseAllButton() const;
    void checkButtonStatus();
    void tapButton(const std::string& name);

    // Notice popups (...Popups.cpp).
    // Observer of "PopupOpen": shows the popups of the ids the popup answer named, one after another.
    void popupOpen();
    // The layout pass moves a popup sequence on once a closed popup has gone, and applies a selection of
    // the menu's own page.
    void viewWillLayoutSubviews() override;

    // Slide menu (...Menu.cpp).
    void tapSupportButton();
    void menuSlideInAnimation();
    void menuSlideOutAnimation();
    // The end of the slide-out.
    void slideoutAnimationStoppedFinishedContext();
    void menuClose();
    // Observer of "SupportClose": acts on the menu's selection.
    void supportClose();

    // Local reminders (src/media/TavrineViewControllerReminders.cpp).
    std::string getLocalNotificationOnOff();
    // From the decoded query of a page request.
    void setStaminaRecoveryNotice(const StringDictionary& params);
    void setEndClearNotice(const StringDictionary& params);
    void setBirthdayNotice(const StringDictionary& params);
    void setNotice(const std::optional<std::string>& charaId, const std::optional<std::string>& heroinName,
                   std::int32_t delay, const StringDictionary& table, const std::string& kind);
    std::optional<std::string> convertLocalNotificationMessage(
        const std::optional<std::string>& text, const std::string& charaId,
        const std::optional<std::string>& heroinName) const;
    // Schedules the recorded reminder of the kind again for what remains of its delay.
    void setLocalNotification(const std::string& kind);

    // Purchases (src/purchase/TavrineViewControllerPurchase*.cpp): the purchase command, product look-up
    // and charge-start history (...Purchase.cpp); the store's transactions, their reports and the answers
    // (...PurchaseReport.cpp); the conversion and revenue events (...PurchaseEvents.cpp); the max-retry
    // notice and the problem report (...PurchaseNotice.cpp).
    // The purchase command: the address of "http://tavrine/chargeRequest" with its payload.
    void chargeRequest(const std::string& url);
    void chargeCoin(const std::optional<std::string>& productId);
    bool canCharge();
    void requestProductData();
    void postChargeStartHistory();
    // Queues the payment of the product that waited for the charge-start history.
    void addPendingPayment();
    void savePaymentData();
    // The stored purchase of the user record's first row; the fallback only when there is no row.
    std::optional<std::string> getSnsId(const std::optional<std::string>& fallback);
    std::optional<std::string> getUChargeInfoId(const std::optional<std::string>& fallback);
    std::optional<std::string> getProductId(const std::optional<std::string>& fallback);
    std::optional<std::string> getPaymentCallbackUrl(const std::optional<std::string>& fallback);
    // ProductsRequestDelegate: the store's product answer and the end of every store request.
    void productsRequestDidReceiveResponse(platform::StoreRequest& request,
                                           const platform::ProductsResponse& response) override;
    void requestDidFinish(platform::StoreRequest& request) override;
    void requestDidFailWithError(platform::StoreRequest& request, const platform::StoreError& error) override;

    // PaymentTransactionObserver.
    void paymentQueueUpdatedTransactions(const platform::TransactionList& transactions) override;
    void paymentQueueRemovedTransactions(const platform::TransactionList& transactions) override;
    void verifyReceiptAppStore();
    void verifyReceiptLocal(bool firstPass);
    void failedTransaction();
    platform::UrlConnection* completeTransactionAppStore();
    platform::UrlConnection* completeTransactionLocal();
    // The answer to the purchase report ("1"), with its "status" and "call_back".
    void responsePaymentReport(const std::optional<std::string>& status,
                               const std::optional<std::string>& callBack);
    void retryConnectionPayment();
    void finishTransaction();
    // The callback of the receipt-refresh alert.
    CustomAlert::TapButton tapUpdateReceiptAlert();
    // The last in-app entry of the stored product, its values as texts; empty when none matches.
    StringDictionary parseInAppPurchaseData(const std::vector<ReceiptEntry>& inApp);

    void setConversionPayment();
    void setRevenuePayment();
    // The price look-up's answer for the product of this moment.
    void reportRevenueForPrices(const StringDictionary& prices);
    void setEventRevenue(const std::string& eventToken, double revenue);

    void paymentConnectionErrorFinish();
    platform::UrlConnection* postMaxRetryNotify();
    void retryConnectionMaxRetryNotify();
    // The answer to the max-retry notice ("5"), with its "status".
    void responseMaxRetryNotify(const std::optional<std::string>& status);
    void postProblemReport();

    // ---------------------------------------------------------------------------------------------------
    // State, one struct per concern, in this order; a new concern adds its struct, its field and its
    // reader at the end of each list. Code of the class reaches the structs directly; others read them
    // through the readers.

    // What the title screen hands over: where the servers are and how the screen starts.
    struct HandOver {
        std::string appId;
        std::string tvxPfUrl;
        std::string siteUrl;
        bool transfer = false;
        bool bgmPlaying = false;
        std::int32_t loadOption = 0;
        std::optional<StringDictionary> cookieDict;
    };

    // The views of the interface file; none when the file lacks one.
    struct Outlets {
        platform::ui::WebView* webView = nullptr;
        platform::ui::ImageView* toolBackImage = nullptr;
        platform::ui::Button* reloadButton = nullptr;
        platform::ui::Button* firstButton = nullptr;
        platform::ui::Button* secondButton = nullptr;
        platform::ui::Button* thirdButton = nullptr;
        platform::ui::Button* fourthButton = nullptr;
        platform::ui::Button* supportButton = nullptr;
        platform::ui::ImageView* reloadGrayImage = nullptr;
        platform::ui::ImageView* firstGrayImage = nullptr;
        platform::ui::ImageView* secondGrayImage = nullptr;
        platform::ui::ImageView* thirdGrayImage = nullptr;
        platform::ui::ImageView* fourthGrayImage = nullptr;
        platform::ui::ImageView* supportGrayImage = nullptr;
        platform::ui::View* barLockView = nullptr;
        platform::ui::ActivityIndicatorView* indicatorView = nullptr;
        platform::ui::View* menuBackView = nullptr;
        platform::ui::View* supportBlankView = nullptr;
    };

    // The objects the view load makes or finds beside the views, and the screen's observations. Every
    // observation ends with the screen.
    struct Companions {
        std::shared_ptr<TavrineMenuViewController> menuView;
        std::shared_ptr<PopupViewController> popupView;
        // The clear back view of the notice popups; made when popups open, absent before.
        platform::ui::WeakRef<platform::ui::View> popupBackView;
        AppDelegate* appDelegate = nullptr;
        std::shared_ptr<CustomAlert> showAlertManager;
        platform::Subscription webViewDelegate;
        platform::Subscription popupOpenObserver;
        platform::Subscription tavrineViewActiveObserver;
        platform::Subscription supportCloseObserver;
        platform::Subscription statusBarObserver;
    };

    // One native connection with the code it was sent under and its own answer buffer
    // (...Native.cpp).
    struct NativeExchange;

    // The one native request in flight, the dispatcher's last results and the connections still open.
    struct NativeRequests {
        bool connected = false;
        std::string postId;
        std::optional<std::string> result;
        std::int32_t requestCount = 0;
        // Absent before the first answer begins.
        std::optional<platform::Bytes> receivedData;
        std::vector<std::shared_ptr<NativeExchange>> exchanges;
        // The connection calling back now, if any.
        NativeExchange* currentExchange = nullptr;
        // Connections started so far; the dispatcher tells by it whether its handling sent a request.
        std::uint64_t sendCount = 0;
    };

    // The footer bar's state.
    struct Footer {
        std::int32_t footerBarType = 0;
        std::string firstButtonImage;
        std::string secondButtonImage;
        std::string thirdButtonImage;
        std::string fourthButtonImage;
        float fourthButtonAlpha = 0;
        // Feature name to the answer's value (a text, or the number 0 for a missing key); absent until the
        // first parsed native answer.
        std::optional<std::map<std::string, nlohmann::json>> footerReleaseFlags;
        bool inReviewMode = false;
    };

    // The contents of the six setting lists.
    struct SettingLists {
        std::optional<std::string> localPushSetting;
        std::vector<std::string> battleKeywordList;
        std::vector<std::string> nonBattlePlayList;
        std::vector<std::string> albumKeywordList;
        std::vector<std::string> nonAlbumPlayList;
        std::vector<std::string> stopKeywordList;
        StringDictionary defaultHeroinName;
        StringDictionary originalStaminaRecovery;
        StringDictionary fesStaminaRecovery;
        StringDictionary normalEndclear;
        StringDictionary happyEndclear;
        StringDictionary birthday;
        std::map<std::string, std::vector<std::string>> footerPattern;
    };

    // The track playing and the one to switch to after the next finished load ("" none).
    struct Music {
        std::string playBgmName;
        std::string bgmChange;
    };

    // The opening movie while it plays.
    struct Movie {
        std::unique_ptr<platform::MoviePlayer> moviePlayer;
    };

    // The purchase in progress, its report and the store requests of the screen.
    struct Purchase {
        // The purchase command's values: the store product, the game site's charge id, the member id and
        // the report address (percent-encoded as received).
        std::optional<std::string> productId;
        std::optional<std::string> chargeInfoId;
        std::optional<std::string> snsId;
        std::optional<std::string> callbackUrl;
        // The product whose payment waits for the end of the charge-start history.
        std::optional<platform::StoreProduct> pendingProduct;
        std::unique_ptr<platform::StoreRequest> productRequest;
        // The report of the batch in hand: what it carries and which transaction it concerns.
        std::optional<std::string> settlementStatus;
        std::optional<std::string> appStoreErrorCode;
        platform::TransactionList allTransaction;
        std::shared_ptr<const platform::PaymentTransaction> transaction;
        bool useLocalReceipt = false;
        std::string localReceiptJson;
        bool receiptRefreshPending = false;
        std::unique_ptr<platform::StoreRequest> refreshRequest;
        // The sends of the report of the transaction in hand, then of its max-retry notice. The count is
        // the purchase's own, so no other request of the screen takes from it.
        std::int32_t requestCount = 0;
        // From the first report of a batch until its last answer, refresh or notice has ended; batches
        // that come meanwhile wait their turn, so one report is under way at a time.
        bool reporting = false;
        // Where the transaction-receipt walk goes on, and the transactions of the batch finished so far.
        std::size_t walkIndex = 0;
        std::set<std::string> finishedInBatch;
        std::deque<platform::TransactionList> waitingBatches;
        std::shared_ptr<ItemInfo> productsRequest;
        platform::Subscription paymentQueueObserver;
    };

    // The popup sequence being shown: the ids of the last popup answer and the one showing.
    struct Popups {
        std::optional<nlohmann::json> popupIdList;
        std::size_t popupIndex = 0;
    };

    const Outlets& outlets() const { return outlets_; }
    const Companions& companions() const { return companions_; }
    const NativeRequests& nativeRequests() const { return native_; }
    const Footer& footer() const { return footer_; }
    const SettingLists& settingLists() const { return settings_; }
    const Music& music() const { return music_; }
    const Purchase& purchase() const { return purchase_; }
    const Popups& popups() const { return popups_; }

    // Property accessors that other code uses.
    platform::ui::WebView* webView() const { return outlets_.webView; }
    bool connected() const { return native_.connected; }
    void setConnected(bool connected) { native_.connected = connected; }
    std::int32_t footerBarType() const { return footer_.footerBarType; }
    bool inReviewMode() const { return footer_.inReviewMode; }
    const std::optional<std::string>& localPushSetting() const { return settings_.localPushSetting; }
    const std::string& playBgmName() const { return music_.playBgmName; }
    void setPlayBgmName(std::string name) { music_.playBgmName = std::move(name); }
    const std::string& bgmChange() const { return music_.bgmChange; }
    void setBgmChange(std::string name) { music_.bgmChange = std::move(name); }

    // File-wide state, one value per run.
    // The system version as a number, read at view load.
    static float systemVersionValue();
    static void setSystemVersionValue(float value);
    // YES from a view load until the next purchase command.
    static bool leftoverTransactionMode();
    static void setLeftoverTransactionMode(bool on);
    // YES while the status bar's frame is about to change; the next layout pass clears it.
    static bool statusBarChangePending();
    static void setStatusBarChangePending(bool pending);

  private:
    // The helpers of one concern each, defined in that concern's source file.
    struct ViewLoadSteps;
    struct PageLoadSteps;
    struct LayoutSteps;
    struct LinkSteps;
    struct NativeSteps;
    struct DispatchSteps;
    struct FooterSteps;
    struct PopupSteps;
    struct MenuSteps;
    struct PurchaseSteps;
    struct ReportSteps;

    // Helpers that several concerns share.
    void bindToolbarActions();
    void showStatusBar();
    void setStatusBarHidden(bool hidden);
    void setNetworkActivityIndicatorVisible(bool visible);
    // Loads a request for the address with every header field replaced by the fields given.
    void loadPage(const std::string& url, const std::optional<StringDictionary>& headerFields = std::nullopt);
    // A popup's close has been tapped and the sequence has not moved on yet.
    bool isPopupClosePending() const;
    bool isMenuOpen() const;
    // The screen's application frame now: its width and height.
    platform::ui::Size applicationFrame() const;
    bool isPhone() const;
    void stopAllMusic();
    void startTrack(const std::string& trackName);
    void handleTransferAnswer(const std::string& url);
    // The buffer and the code of the connection calling back now.
    std::optional<platform::Bytes>& answerBuffer();
    const std::string& answerCode() const;
    // A native request under the code that postId holds: a POST of the body to the address with the user
    // agent. None when no connection could be made; `connected` is left as it is.
    platform::UrlConnection* startNativePost(const std::string& url,
                                             const std::optional<platform::Bytes>& body);
    // Ends the report under way (answered, notice done or nothing to report) and takes the next batch.
    void endPurchaseReport();
    // Whether the percent-encoded address lies on the game site's own origin (scheme, host and port).
    bool isOnSiteOrigin(const std::optional<std::string>& url) const;
    // The purchase's progress overlay.
    static void showPurchaseOverlay();
    static void dismissPurchaseOverlay();

    HandOver handOver_;
    Outlets outlets_;
    Companions companions_;
    NativeRequests native_;
    Footer footer_;
    SettingLists settings_;
    Music music_;
    Movie movie_;
    Purchase purchase_;
    Popups popups_;
};
