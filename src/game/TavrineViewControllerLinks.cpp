#include <string>
#include <utility>

#include "BuildSettings.h"
#include "common/CustomAlert.h"
#include "common/TavrineCommon.h"
#include "game/TavrineMenuViewController.h"
#include "game/TavrineViewController.h"
#include "game/TavrineViewFooter.h"
#include "net/TavrineCookieManager.h"
#include "net/WebAccessUtil.h"
#include "platform/ApplicationHost.h"
#include "platform/Bundle.h"
#include "platform/ImageDecoder.h"
#include "platform/MoviePlayer.h"
#include "platform/PhotoAlbum.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/TrackingServices.h"
#include "platform/UrlLoader.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kOpeningMovie = "quarlo_opmv.mp4";
constexpr const char* kTransferSessionCheckKind = "1";
// The ad-conversion service's action for a finished data transfer.
constexpr const char* kTransferActionCode = "qguvpsajyanpnc00";

constexpr const char* kImageSavedMessage = "画像の保存が完了しました。";
constexpr const char* kImageNotSavedMessage = "画像の保存に失敗しました。";
constexpr const char* kTransferSuccessTitle = "認証成功";
constexpr const char* kTransferSuccessMessage = "データ引継に成功しました。";
constexpr const char* kTransferErrorTitle = "認証エラー";
constexpr const char* kTransferErrorMessage = "IDまたはパスワードに誤りがあります。再入力しますか？";
constexpr const char* kOkButton = "OK";
constexpr const char* kYesButton = "YES";
constexpr const char* kNoButton = "NO";
constexpr int kTransferRetryIndex = 0;
constexpr int kTransferLeaveIndex = 1;

void showNotice(const std::string& title, const std::string& message) {
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(title, message, nullptr, kOkButton);
}

// A picture is what the platform's image decoding makes of the bytes; anything else (an error page, a
// picture cut short) is no image.
bool isImageData(const platform::Bytes& bytes) {
    const auto* decoder = platform::current().imageDecoder;
    return decoder && decoder->decodeImage(bytes);
}

bool isWebAddress(const std::string& url) {
    const auto scheme = platform::ApplicationHost::schemeOf(url);
    return scheme && (*scheme == "http" || *scheme == "https") && url.find("://") == scheme->size();
}

std::optional<std::string> valueOf(const StringDictionary& dictionary, const std::string& key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end())
        return std::nullopt;
    return found->second;
}

}  // namespace

struct TavrineViewController::LinkSteps {
    static void saveDownloadedImage(TavrineViewController& screen,
                                    const std::optional<platform::Bytes>& bytes);
    static void finishTransfer(TavrineViewController& screen, const std::string& callbackUrl);
    static void handleTransferErrorChoice(TavrineViewController& screen, int buttonIndex);
};

// ---------------------------------------------------------------------------------------------------
// Link commands.

bool TavrineViewController::setLinkKeyAction(const std::string& url) {
    const std::string command = platform::Text::removingAll(url, TavrineCommon::kLinkCommandPrefix);
    switch (TavrineCommon::checkLinkKey(command)) {
        case TavrineCommon::LinkActionUrl:
            if (auto* host = platform::current().applicationHost)
                host->openURL(TavrineCommon::getLinkKeyValue(command, "url"));
            return false;
        case TavrineCommon::LinkActionAppStart:
            startApplication(command);
            return false;
        case TavrineCommon::LinkActionSaveImage:
            saveImage(TavrineCommon::getLinkKeyValue(command, "save_image"));
            return false;
        case TavrineCommon::LinkActionPlayMovie:
            playMovie();
            return false;
        case TavrineCommon::LinkActionRegistDeviceTime:
            // A command that finds a request in flight is dropped, not kept for later.
            if (!native_.connected && !handOver_.transfer) {
                native_.connected = true;
                postRegistDeviceTime();
            }
            return false;
        default:
            return true;
    }
}

// The value is the other application's scheme, "&" and its item number in the application store. The
// application opens only through the application host, which asks the system whether it can.
void TavrineViewController::startApplication(const std::string& command) {
    const std::string value = TavrineCommon::getLinkKeyValue(command, "app_start");
    const auto ampersand = value.find('&');
    auto* host = platform::current().applicationHost;
    if (ampersand == std::string::npos || !host)
        return;
    const std::string appUrl = value.substr(0, ampersand) + "://";
    if (host->canOpenURL(appUrl)) {
        host->openURL(appUrl);
        return;
    }
    host->openURL(std::string("https://") + BuildSettings::kAppStoreHost + "/app/id" +
                  value.substr(ampersand + 1));
}

// ---------------------------------------------------------------------------------------------------
// Saving an image. The download runs on the loop with the loader's time-out, so a slow image server never
// stalls the screen; bytes that are no picture end like a failed save.

void TavrineViewController::saveImage(const std::string& imageUrl) {
    auto* loader = platform::current().urlLoader;
    if (!loader || !isWebAddress(imageUrl)) {
        savingImageIsFinishedDidFinishSavingWithErrorContextInfo(false);
        return;
    }
    platform::UrlRequest request;
    request.url = imageUrl;
    loader->sendAsynchronous(
        request, guarded([this](std::optional<platform::UrlResponse>, platform::Bytes body,
                                std::optional<platform::UrlError> error) {
            LinkSteps::saveDownloadedImage(*this, error ? std::nullopt : std::optional(std::move(body)));
        }));
}

void TavrineViewController::LinkSteps::saveDownloadedImage(TavrineViewController& screen,
                                                           const std::optional<platform::Bytes>& bytes) {
    auto* album = platform::current().photoAlbum;
    if (!bytes || !isImageData(*bytes) || !album) {
        screen.savingImageIsFinishedDidFinishSavingWithErrorContextInfo(false);
        return;
    }
    album->saveImage(*bytes, screen.guarded([self = &screen](bool saved) {
        self->savingImageIsFinishedDidFinishSavingWithErrorContextInfo(saved);
    }));
}

void TavrineViewController::savingImageIsFinishedDidFinishSavingWithErrorContextInfo(bool saved) {
    showNotice("", saved ? kImageSavedMessage : kImageNotSavedMessage);
}

// ---------------------------------------------------------------------------------------------------
// Opening movie.

// A movie that is already playing is stopped without its end being reported, so the new one simply takes
// its place and the music and status bar come back only when the last movie ends.
void TavrineViewController::playMovie() {
    if (movie_.moviePlayer) {
        movie_.moviePlayer->setFinishedHandler(nullptr);
        movie_.moviePlayer->stop();
        movie_.moviePlayer.reset();
    }
    setStatusBarHidden(true);
    movie_.moviePlayer = makeMoviePlayer(kOpeningMovie);
    if (!movie_.moviePlayer)
        return;
    const double y = systemVersionValue() < 7.0f ? -20 : 0;
    if (isPhone())
        movie_.moviePlayer->setFrame({0, y, 320, applicationFrame().height == 568 ? 568.0 : 480.0});
    else
        movie_.moviePlayer->setFrame({0, y, 768, 1024});
    movie_.moviePlayer->setFinishedHandler(
        guarded([this](platform::MoviePlayer::FinishReason reason) { moviePlayBackDidFinish(reason); }));
    movie_.moviePlayer->play();
}

std::unique_ptr<platform::MoviePlayer> TavrineViewController::makeMoviePlayer(const std::string& fileName) {
    stopAllMusic();
    auto* factory = platform::current().moviePlayerFactory;
    if (!factory)
        return nullptr;
    // A missing file still gives a player, which then ends with a playback error like the platform's.
    const auto* bundle = platform::current().bundle;
    const auto path = bundle ? bundle->pathForResource(fileName, "") : std::nullopt;
    auto player = factory->makePlayer(path.value_or(fileName));
    player->setScalingMode(platform::MoviePlayer::ScalingMode::AspectFit);
    player->setControlStyle(platform::MoviePlayer::ControlStyle::Fullscreen);
    return player;
}

// Whatever ended the movie, the screen comes back as it was: status bar, the current track and the
// footer's icons.
void TavrineViewController::moviePlayBackDidFinish(platform::MoviePlayer::FinishReason reason) {
    showStatusBar();
    movie_.moviePlayer.reset();
    startTrack(music_.playBgmName);
    setFooterButtonImage(TavrineViewFooter::getFooterBarImages(footer_.footerBarType));
    if (footer_.fourthButtonAlpha == 0)
        footerButtonEnableWithButton(false, TavrineViewFooter::kFourthSlot);
}

// ---------------------------------------------------------------------------------------------------
// Data-transfer answer. The query values keep the escapes the page wrote.

void TavrineViewController::handleTransferAnswer(const std::string& url) {
    const StringDictionary query = WebAccessUtil::parseURL(url);
    WebAccessUtil::storeAnswerSnsId(valueOf(query, "sns_id"));
    platform::current().userDefaults->synchronize();
    if (valueOf(query, "status") == std::string("0"))
        LinkSteps::finishTransfer(*this, valueOf(query, "call_back").value_or(""));
    else
        CustomAlert::showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(
            kTransferErrorTitle, kTransferErrorMessage, tapTrasferErrorAlert(), kYesButton, kNoButton);
}

void TavrineViewController::LinkSteps::finishTransfer(TavrineViewController& screen,
                                                      const std::string& callbackUrl) {
    screen.handOver_.transfer = false;
    if (screen.companions_.menuView)
        screen.companions_.menuView->setTransfer(false);
    TavrineCookieManager::sharedManager().parseCookieData(callbackUrl);
    TavrineCommon::postRequestSessionCheck(screen.tvxPfUrl(), screen.appId(), kTransferSessionCheckKind);
    showNotice(kTransferSuccessTitle, kTransferSuccessMessage);
    if (auto* adConversion = platform::current().adConversion)
        adConversion->sendEvent(BuildSettings::kAdConversionAccessCode, kTransferActionCode);
    screen.setEventRevenue(BuildSettings::kInstallAttributionInstallEventToken, 0);
    screen.moveSiteTop();
}

CustomAlert::TapButton TavrineViewController::tapTrasferErrorAlert() {
    return guarded(
        [this](CustomAlert&, int buttonIndex) { LinkSteps::handleTransferErrorChoice(*this, buttonIndex); });
}

// "YES" lets the player enter the data again on the transfer start page; "NO" leaves the game screen.
void TavrineViewController::LinkSteps::handleTransferErrorChoice(TavrineViewController& screen,
                                                                 int buttonIndex) {
    if (buttonIndex == kTransferRetryIndex) {
        screen.footerButtonEnable(false);
        screen.loadPage(screen.transferStartPageUrl());
    } else if (buttonIndex == kTransferLeaveIndex) {
        screen.setStatusBarHidden(true);
        screen.dismissViewController(true);
    }
}
