#pragma once

#include <functional>
#include <memory>

#include "common/CustomAlert.h"

// Holds the title screen's alert-button callbacks: the recovery prompt and the two questions that lead
// to the game start or the recovery. One shared instance per run; the title screen gives it the two
// callbacks when its view loads.
class TopViewTapAlert : public std::enable_shared_from_this<TopViewTapAlert> {
  public:
    static TopViewTapAlert& sharedInstance();

    TopViewTapAlert(const TopViewTapAlert&) = delete;
    TopViewTapAlert& operator=(const TopViewTapAlert&) = delete;
    ~TopViewTapAlert();

    // Button callbacks of the data-initialise question, the recovery and retry questions, and the
    // recovery prompt. Each is made afresh and keeps the instance alive.
    CustomAlert::TapButton tapDataInitializeAlert();
    CustomAlert::TapButton tapRestoreDataAlert();
    CustomAlert::TapButton tapRecoveryConfirm();

    const std::function<void()>& sendGetRequestGameStart() const { return sendGetRequestGameStart_; }
    void setSendGetRequestGameStart(std::function<void()> callback) {
        sendGetRequestGameStart_ = std::move(callback);
    }
    const std::function<void()>& startRecovery() const { return startRecovery_; }
    void setStartRecovery(std::function<void()> callback) { startRecovery_ = std::move(callback); }

  private:
    TopViewTapAlert() = default;
    void runSendGetRequestGameStart() const;
    void runStartRecovery() const;

    std::function<void()> sendGetRequestGameStart_;
    std::function<void()> startRecovery_;
};
