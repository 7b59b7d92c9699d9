#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "unit/game/GameScreenFixture.h"

namespace game_test {

// The game screen shown on a page of the platform server, so that in-page commands come from a page of
// the game's own servers unless a test commits another page first.
class CommandsFixture : public GameScreenFixture {
  protected:
    explicit CommandsFixture(platform::fake::FakePlatformOptions options = phone4Inch())
        : GameScreenFixture(std::move(options)) {}

    TavrineViewController& showStartPage(bool transfer = false) {
        auto screen = makeScreen(TavrineViewController::LoadOptionStartPage);
        screen->setTransfer(transfer);
        show(std::move(screen));
        settle();
        return *game;
    }

    // The web view and the loop run until nothing more is due.
    void settle() {
        for (int round = 0; round < 10 && (webViews.settleAll() > 0 || fakes.runUntilIdle() > 0); ++round) {
        }
    }

    // The page navigates to the address; the answer of that decision, before anything else runs.
    bool navigate(const std::string& url,
                  platform::NavigationType type = platform::NavigationType::LinkClicked,
                  std::optional<platform::NavigationFrame> frame = std::nullopt) {
        const std::size_t before = web().decisions().size();
        web().simulateNavigation(url, type, std::move(frame));
        EXPECT_GT(web().decisions().size(), before);
        return web().decisions().at(before).answer;
    }

    // Commits the page in the web view, as a page the player reached.
    void commitPage(const std::string& url) {
        web().simulateLinkClick(url);
        settle();
        ASSERT_EQ(web().committedUrl(), url);
    }

    std::vector<std::string> sentUrls() {
        std::vector<std::string> urls;
        for (const auto& sent : loader().requests())
            urls.push_back(sent.request.url);
        return urls;
    }

    std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& alert : alerts().alerts())
            messages.push_back(alert.message);
        return messages;
    }

    std::vector<std::string> openedUrls() {
        std::vector<std::string> urls;
        for (const auto& opened : fakes.app().applicationHost().openedUrls())
            urls.push_back(opened.url);
        return urls;
    }
};

}  // namespace game_test
