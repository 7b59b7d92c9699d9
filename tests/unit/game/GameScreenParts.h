#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TavrineCommon.h"
#include "game/PopupViewController.h"
#include "game/TavrineMenuViewController.h"
#include "unit/game/CommandsFixture.h"

namespace game_test {

// The game screen with what the footer, the popups and the menu need to be looked at and driven: the
// app in front, the slots' state, the native answers, a popup answer and the pages the web views load.
// The ad id and the device token count as registered, so the user status is the only native request a
// finished load sends.
class GameScreenParts : public CommandsFixture {
  protected:
    explicit GameScreenParts(platform::fake::FakePlatformOptions options = phone4Inch())
        : CommandsFixture(std::move(options)) {
        delegate.setAppActive(true);
        defaults().setString("udRegistAdId", "complete");
        defaults().setString("udForceDeviceTokenidRequest", "ver1.0");
    }

    // The four names the slots hold.
    std::vector<std::string> slotNames() {
        const auto& f = game->footer();
        return {f.firstButtonImage, f.secondButtonImage, f.thirdButtonImage, f.fourthButtonImage};
    }
    // Which slots show their button rather than the gray image.
    std::vector<bool> enabledSlots() {
        const auto& o = game->outlets();
        const std::array<std::pair<platform::ui::View*, platform::ui::View*>, 4> slots = {{
            {o.firstButton, o.firstGrayImage},
            {o.secondButton, o.secondGrayImage},
            {o.thirdButton, o.thirdGrayImage},
            {o.fourthButton, o.fourthGrayImage},
        }};
        std::vector<bool> enabled;
        for (const auto& [button, gray] : slots)
            enabled.push_back(button->alpha() == 1 && gray->alpha() == 0);
        return enabled;
    }
    double lockAlpha() { return game->outlets().barLockView->alpha(); }

    // The indexes of the requests to the path, oldest first.
    std::vector<std::size_t> requestsTo(const std::string& path) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < loader().requestCount(); ++i)
            if (loader().requests()[i].request.url.find(path) != std::string::npos)
                found.push_back(i);
        return found;
    }
    // Answers the last user-status request.
    void answerUserStatus(const nlohmann::json& answer) {
        const auto sent = requestsTo("/nativeapp/get_user_status");
        ASSERT_FALSE(sent.empty());
        ASSERT_TRUE(loader().respond(sent.back(), 200, answer.dump()));
        settle();
    }
    // A native answer with the ten release flags, "1" for every feature but the ones named.
    static nlohmann::json flagsExcept(const std::vector<std::string>& locked, bool review = false) {
        const std::pair<const char*, const char*> keys[] = {
            {"avatar_closet_release_flag", "closet"},
            {"room_release_flag", "room"},
            {"salon_release_flag", "salon"},
            {"shop_release_flag", "shop"},
            {"mate_release_flag", "mate"},
            {"communication_release_flag", "bbs"},
            {"ranking_release_flag", "rank"},
            {"album_release_flag", "album"},
            {"collection_sheet_release_flag", "collection"},
            {"avatar_gacha_release_flag", "avatarGacha"},
        };
        nlohmann::json answer = {{"status", "1"}, {"in_review_flag", review ? "1" : "0"}};
        for (const auto& [key, feature] : keys)
            answer[key] = std::find(locked.begin(), locked.end(), feature) == locked.end() ? "1" : "0";
        return answer;
    }

    // The popup answer of the start-up requests names the ids; its "PopupOpen" reaches the screen.
    void answerPopupRequest(const nlohmann::json& ids) {
        defaults().removeObjectForKey("udPopupOpenDate");
        TavrineCommon::postRequestPopup(kPf, "17");
        ASSERT_TRUE(loader().respond(loader().requestCount() - 1, 200,
                                     nlohmann::json({{"status", "0"}, {"pop_up_id", ids}}).dump()));
        settle();
    }
    PopupViewController& popup() { return *game->companions().popupView; }
    TavrineMenuViewController& menu() { return *game->companions().menuView; }
    platform::fake::FakeWebViewBackend& backendOf(platform::ui::WebView* webView) {
        return *dynamic_cast<platform::fake::FakeWebViewBackend*>(webView->backend());
    }
    // The bodies of the popup pages asked for so far.
    std::vector<std::string> popupBodies() {
        std::vector<std::string> bodies;
        for (const auto& load : backendOf(popup().outlets().popupWebView).loads())
            if (load.body)
                bodies.push_back(*load.body);
        return bodies;
    }
    // Taps the popup's close button and lets its animation end.
    void closePopup() {
        popup().tapCloseButton();
        loop().advance(PopupViewController::kCloseAnimationDuration);
        settle();
    }
    // The address of the last decision of the game web view.
    std::string lastDecided() { return web().decisions().empty() ? "" : web().decisions().back().url; }
};

}  // namespace game_test
