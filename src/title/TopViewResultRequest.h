#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/StringDictionary.h"
#include "net/HttpClient.h"
#include "platform/UrlLoader.h"
#include "platform/ui/WeakRef.h"

class AppTopViewController;

namespace platform::ui {
class ViewController;
}

// Holds the result callbacks of the title screen's four requests (maintenance check, recovery check,
// game start, recovery) and acts on the title screen that was given first. One shared instance per run.
// The title screen is owned by the screen that presented it, so the holder keeps only a weak link: once
// the screen has gone, an answer that arrives late changes nothing.
class TopViewResultRequest : public std::enable_shared_from_this<TopViewResultRequest> {
  public:
    static constexpr const char* kNetworkErrorTitle = "通信エラー";
    static constexpr const char* kNetworkErrorMessage =
        "通信エラーが発生しました。\n電波の良い場所で再度お試しください。";
    static constexpr const char* kOkButton = "OK";

    // Made on the first call with its target; later calls give it unchanged, whatever target they pass.
    static TopViewResultRequest& sharedInstance(AppTopViewController& target);

    TopViewResultRequest(const TopViewResultRequest&) = delete;
    TopViewResultRequest& operator=(const TopViewResultRequest&) = delete;

    // Result callbacks, each made afresh and keeping the instance alive.
    HttpClient::Success successCheckMaintenanceRequest();
    HttpClient::Failed failedCheckMaintenanceRequest();
    HttpClient::Success successCheckRecoveryData();
    HttpClient::Failed failedCheckRecoveryData();
    HttpClient::Success successStartGame();
    HttpClient::Failed failedStartGame();
    HttpClient::Success successRecoveryData();
    HttpClient::Failed failedRecoveryData();

    void successCheckMaintenance(platform::Bytes body);
    // Keeps the body as receivedData and reads it there; none when it cannot be read. The body is moved
    // in, so that a large answer is held once.
    std::optional<StringDictionary> getParamDict(platform::Bytes body);
    void networkErrorAllert();
    void setInstallEvent();

    // The title screen the flows act on, while it exists.
    AppTopViewController* target() const;
    const platform::Bytes& receivedData() const { return receivedData_; }

  private:
    explicit TopViewResultRequest(AppTopViewController& target);

    void checkRecoveryDataAnswered(platform::Bytes body);
    void checkRecoveryDataFailed();
    void startGameAnswered(platform::Bytes body);
    void startGameSucceeded(AppTopViewController& screen, const StringDictionary& answer);
    void recoveryDataAnswered(platform::Bytes body);
    void recoveryDataSucceeded(AppTopViewController& screen, const std::string& callback);
    static void sendGameStartConversion();

    platform::ui::WeakRef<platform::ui::ViewController> target_;
    platform::Bytes receivedData_;
};
