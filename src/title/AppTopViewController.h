#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/StringDictionary.h"
#include "platform/MoviePlayer.h"
#include "platform/Subscription.h"
#include "platform/UrlLoader.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "title/AppVersionCheckerDelegate.h"

class AppVersionChecker;
class CustomAlert;
class HttpRequestSetting;
class TopViewResultRequest;
class TopViewTapAlert;

namespace platform::ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform::ui

// The title screen: logo and caution notes on each appearance, the start branch that decides where a
// player goes, the opening movie for a new player, the title image with its three buttons, and the
// server flows behind those buttons (maintenance check, recovery check, game start, recovery) that end
// in the hand-over to the game screen. The download screen presents it once per run; it stays beneath
// the game screen for the rest of the run.
class AppTopViewController : public platform::ui::ViewController, public AppVersionCheckerDelegate {
  public:
    static constexpr const char* kInterfaceName = "AppTopViewController_iPhone";
    static constexpr const char* kMoviePlayStatusKey = "udMoviePlayStatus";
    static constexpr const char* kMoviePlaying = "playing";
    static constexpr const char* kMovieName = "quarlo_opmv.mp4";
    static constexpr const char* kUpdateRequiredMessage = "最新バージョンにアップデートしてください。";
    static constexpr const char* kGameStartingMessage = "ゲーム開始中・・・";
    static constexpr const char* kRecoveringMessage = "データ復旧中・・・";
    static constexpr const char* kRecoveryPromptSuffix = ")";
    static constexpr const char* kStartOverButton = "初めからスタート";
    static constexpr const char* kRecoverButton = "データ復旧";
    static constexpr const char* kDataInitializeMessage = "データが初期化されます。\n本当によろしいですか？";
    static constexpr const char* kRecoveryQuestionMessage = "データを復旧します。\nよろしいですか？";
    static constexpr const char* kRetryRecoveryMessage =
        "エラーが発生しました。\n再度、復旧処理を行いますか？";
    static constexpr const char* kRestoredMessage = "データが正常に復旧しました";
    static constexpr const char* kNothingToRecoverMessage = "復旧するデータはありませんでした。";
    static constexpr const char* kMaintenanceTitle = "メンテナンスのお知らせ";
    static constexpr const char* kGameStartActionCode = "qguvpsajyanpnc00";
    // The tag of the view that takes the touch on the caution notes.
    static constexpr int kNotesTouchTag = 1;
    // The recovery check is sent again while its answer stays inconclusive and the counter is at most this.
    static constexpr std::int32_t kRecoveryConfirmRetryLimit = 5;

    // The button whose tap sent the last maintenance check.
    enum PendingTitleButton : std::int32_t {
        PendingNone = 0,
        PendingNext = 1,
        PendingTransfer = 2,
        PendingRecovery = 3
    };
    // Device types of the layout tables.
    enum DeviceType : std::int32_t { DeviceTablet = 1, DevicePhone480 = 2, DevicePhone568 = 3 };

    AppTopViewController();
    ~AppTopViewController() override;

    std::string className() const override { return "AppTopViewController"; }

    // Life cycle and platform entries.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void applicationDidBecomeActive();
    void touchesBegan(const platform::ui::Touch& touch) override;
    void touchesBeganWithEvent(const platform::ui::Touch& touch);
    // The title screen never shows the status bar.
    std::optional<bool> prefersStatusBarHidden() const override { return true; }

    // Intro sequence.
    void startLogoVisibleAnimation();
    void endLogoVisibleAnimation();
    void startLogoHiddenAnimation();
    void startNotesVisibleAnimation();
    void endNotesHiddenAnimation();

    // Start branch and opening movie.
    void startApplicationBranch();
    void settingMoviePlayer();
    std::unique_ptr<platform::MoviePlayer> makeMoviePlayer(const std::string& resourceName);
    void moviePlayBackDidFinish(platform::MoviePlayer::FinishReason reason);

    // Title sequence.
    void startAppTopImageVisibleAnimation();
    void endAppTopImageVisibleAnimation();
    void startNextButtonVisibleAnimation();
    void endNextButtonVisibleAnimation();

    // Layout.
    void setTopImage();
    void setNotes();
    void notesViewHidden();
    void notesVisible();
    std::int32_t checkDeviceType();
    static platform::ui::Rect fullScreenFrame(std::int32_t deviceType);
    // True when the last recovery-check answer said there is no data to recover.
    bool isNoRecoveryDataState() const;

    // Buttons and their flows.
    void tapNextButton();
    void tapTransferButton();
    void tapRecoveryButton();
    void postMaintenanceCheck();
    void checkRecoveryDataRequest();
    void sendGetRequestGameStart();
    void postRecovery();
    void postHttpRequestSuccessRequestFailedRequest(const StringDictionary& settings,
                                                    std::function<void(platform::Bytes)> success,
                                                    std::function<void(const platform::UrlError&)> failed);
    void finishCheckMaintenance();
    void nextButtonProcess();
    void transferButtonProcess();
    void recoveryButtonProcess();
    void GameStart();
    void startRecovery();
    void showRetryRecoveryAlert();
    void closeAlert(int kind);

    // The flow mend: the notes touch and the buttons start a flow only while none is outstanding. A flow
    // ends where the screen waits for the player again: an alert with buttons, the hand-over, or a dead end.
    bool beginFlow();
    void endFlow();

    // Hand-over to the game screen with load option 0, 1 or 2 (2 with the prepared header fields).
    void presentGameScreen(int loadOption, const std::optional<StringDictionary>& cookieDict = std::nullopt);
    // The header fields of load option 2, from the stored session values; a value never set is left out.
    struct StoredSessionValues {
        std::optional<std::string> sessionId;
        std::optional<std::string> guestUid;
        std::optional<std::string> authKey;
        std::optional<std::string> phpsessId;
        std::optional<std::string> callbackUrl;
        std::optional<std::string> vsid;
    };
    static StoredSessionValues readStoredSessionValues();
    static StringDictionary prepareCookieDict(const StoredSessionValues& values);

    // Program-wide: the button of the last maintenance check.
    static std::int32_t pendingTitleButton();
    static void setPendingTitleButton(std::int32_t button);

    // Properties.
    const std::string& appId() const { return session_.appId; }
    void setAppId(std::string appId) { session_.appId = std::move(appId); }
    const std::string& tvxPfUrl() const { return session_.tvxPfUrl; }
    void setTvxPfUrl(std::string url) { session_.tvxPfUrl = std::move(url); }
    const std::string& siteUrl() const { return session_.siteUrl; }
    void setSiteUrl(std::string url) { session_.siteUrl = std::move(url); }
    bool transfer() const { return session_.transfer; }
    void setTransfer(bool transfer) { session_.transfer = transfer; }
    bool bgmPlaying() const { return session_.bgmPlaying; }
    void setBgmPlaying(bool playing) { session_.bgmPlaying = playing; }
    const std::string& callbackURL() const { return session_.callbackURL; }
    void setCallbackURL(std::string url) { session_.callbackURL = std::move(url); }
    bool isNoteTouch() const { return recovery_.isNoteTouch; }
    void setIsNoteTouch(bool touch) { recovery_.isNoteTouch = touch; }
    bool isTouchNextButton() const { return recovery_.isTouchNextButton; }
    void setIsTouchNextButton(bool touched) { recovery_.isTouchNextButton = touched; }
    std::int32_t recoveryConfirmRequestCount() const { return recovery_.recoveryConfirmRequestCount; }
    void setRecoveryConfirmRequestCount(std::int32_t count) { recovery_.recoveryConfirmRequestCount = count; }
    const std::optional<std::string>& checkOldDataStatus() const { return recovery_.checkOldDataStatus; }
    void setCheckOldDataStatus(std::optional<std::string> status) {
        recovery_.checkOldDataStatus = std::move(status);
    }
    const std::optional<std::string>& checkOldDataConfirmStatus() const {
        return recovery_.checkOldDataConfirmStatus;
    }
    void setCheckOldDataConfirmStatus(std::optional<std::string> status) {
        recovery_.checkOldDataConfirmStatus = std::move(status);
    }
    const std::optional<std::string>& checkOldDataSnsId() const { return recovery_.checkOldDataSnsId; }
    void setCheckOldDataSnsId(std::optional<std::string> snsId) {
        recovery_.checkOldDataSnsId = std::move(snsId);
    }
    platform::MoviePlayer* moviePlayer() const { return movie_.moviePlayer.get(); }
    AppVersionChecker* versionChecker() const { return services_.versionChecker; }
    HttpRequestSetting* requestSettingManager() const { return services_.requestSettingManager; }
    TopViewResultRequest* requestResultManager() const { return services_.requestResultManager; }
    TopViewTapAlert* tapAlertManager() const { return services_.tapAlertManager; }
    const platform::Bytes& receivedData() const { return services_.receivedData; }
    void setReceivedData(platform::Bytes data) { services_.receivedData = std::move(data); }
    // True while a flow started by the notes touch or a button has not come back to the player.
    bool isFlowOutstanding() const { return flow_.outstanding; }

    // Outlets of the interface file.
    platform::ui::ImageView* logoImageView() const { return outlets_.logoImageView; }
    platform::ui::ImageView* appTopImageView() const { return outlets_.appTopImageView; }
    platform::ui::Button* nextButton() const { return outlets_.nextButton; }
    platform::ui::Button* transferButton() const { return outlets_.transferButton; }
    platform::ui::Button* recoveryButton() const { return outlets_.recoveryButton; }
    platform::ui::ImageView* notesImageView() const { return outlets_.notesImageView; }
    // notesLabel2 ... notesLabel10 by their number.
    platform::ui::Label* notesLabel(int number) const;
    // The view the movie plays in while it is on screen.
    platform::ui::View* moviePlayerView() const { return movie_.view.get(); }

  private:
    static constexpr int kNotesLabelCount = 9;

    // The hand-over values and what the game start and recovery brought back.
    struct Session {
        std::string appId;
        std::string tvxPfUrl;
        std::string siteUrl;
        bool transfer = false;
        bool bgmPlaying = false;
        std::string callbackURL;
    };
    // The recovery check's state and the start button's mark.
    struct Recovery {
        bool isNoteTouch = false;
        bool isTouchNextButton = false;
        std::int32_t recoveryConfirmRequestCount = 0;
        std::optional<std::string> checkOldDataStatus = std::string();
        std::optional<std::string> checkOldDataConfirmStatus = std::string();
        std::optional<std::string> checkOldDataSnsId = std::string();
    };
    // The shared helpers the flows go through, and the observers of the platform.
    struct Services {
        AppVersionChecker* versionChecker = nullptr;
        HttpRequestSetting* requestSettingManager = nullptr;
        TopViewResultRequest* requestResultManager = nullptr;
        TopViewTapAlert* tapAlertManager = nullptr;
        platform::Bytes receivedData;
        platform::Subscription becomeActiveObserver;
    };
    // The opening movie.
    struct Movie {
        std::unique_ptr<platform::MoviePlayer> moviePlayer;
        platform::ui::WeakRef<platform::ui::View> view;
        bool finished = false;
    };
    // Views of the interface file, found once the view has loaded.
    struct Outlets {
        platform::ui::ImageView* logoImageView = nullptr;
        platform::ui::ImageView* appTopImageView = nullptr;
        platform::ui::Button* nextButton = nullptr;
        platform::ui::Button* transferButton = nullptr;
        platform::ui::Button* recoveryButton = nullptr;
        platform::ui::ImageView* notesImageView = nullptr;
        platform::ui::Label* notesLabels[kNotesLabelCount] = {};
    };
    // Whether a flow of the notes touch or a button is still on its way.
    struct Flow {
        bool outstanding = false;
    };

    void findOutlets();
    void bindButtons();
    void observeBecomeActive();
    void makeMusicPlayers();
    void startVersionCheck();
    void giveTapAlertCallbacks();
    void removeMovieView();
    void hideStatusBar();
    void fadeOutNotes();
    void showRecoveryPrompt();

    Session session_;
    Recovery recovery_;
    Services services_;
    Movie movie_;
    Outlets outlets_;
    Flow flow_;
};
