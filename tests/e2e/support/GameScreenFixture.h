#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/E2eTest.h"

namespace e2e {

// The game screen reached the way a player reaches it, with the steps its tests share: pages of the game
// web view followed as taps in them, the links a page offers, and the server's log of the game site.
class GameScreenFixture : public E2eTest {
  protected:
    static constexpr const char* kAppId = "17";

    // Starts the server with the arguments and the driver, goes through the notes, sends the commands on
    // the title screen (an address of the app's scheme, a push token) and taps the button; the game
    // screen must come up. The events so far are dropped, so that a test sees only its own.
    void startGame(const std::vector<std::string>& onTitleScreen = {},
                   const std::vector<std::string>& serverArguments = {});
    // The same with the transfer button: the game screen in transfer mode.
    void startTransfer();

    // Navigates the game web view as a tap in its page does; fails the test when the driver refuses.
    nlohmann::json navigate(const std::string& url, const std::string& type = "link");
    // The address of the first link or form of the page shown whose address contains the text; the test
    // fails when there is none.
    std::string linkContaining(const std::string& text);
    // The address committed in the game web view.
    std::string gameUrl();

    std::string site() { return server().siteUrl(); }
    std::string platform() { return server().platformUrl(); }
    // "server path" of the requests for pages and native requests, in order; the setting-file downloads
    // and the picture are left out.
    std::vector<std::string> pageAndNativeLines();
    // The logged requests whose path begins with the text, in order.
    std::vector<nlohmann::json> requestsTo(const std::string& pathStart);

    // The raw value of the key in the query of a path ("" without one).
    static std::string queryValue(const std::string& path, const std::string& key);
    // "play quarlo_battle.mp3", "stop quarlo_base.mp3": the audio events of an "events" answer, in order.
    static std::vector<std::string> audioActions(const nlohmann::json& events);

  private:
    void startWith(const std::vector<std::string>& onTitleScreen,
                   const std::vector<std::string>& serverArguments, const std::string& button);
};

}  // namespace e2e
