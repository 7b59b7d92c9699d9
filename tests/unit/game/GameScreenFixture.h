#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "game/TavrineViewController.h"
#include "media/AudioPlayer.h"
#include "platform/Files.h"
#include "platform/fake/FakeWebViewFactory.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/FakePlatformTest.h"

namespace game_test {

// A case description as a test name: letters and digits kept, every other run of characters one "_".
inline std::string testName(const std::string& description) {
    std::string name;
    for (char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name.push_back(c);
        else if (!name.empty() && name.back() != '_')
            name.push_back('_');
    }
    return name;
}

inline constexpr const char* kPf = "http://pf.example/";
inline constexpr const char* kSite = "http://site.example";
inline constexpr const char* kStartPage = "http://pf.example/ios_app/showApp?app_id=17";
inline constexpr const char* kTransferStartPage = "http://pf.example/ios_app/transferStartRequest?app_id=17";

// The game screen on the fake platform: presented without animation by a plain root screen in a key
// window, with fake web views over a scripted site and an application delegate that holds the three
// music players.
class GameScreenFixture : public platform::fake::FakePlatformTest {
  protected:
    static platform::fake::FakePlatformOptions phone4Inch() {
        auto options = defaultOptions();
        options.withDevice("phone-4in");
        return options;
    }

    explicit GameScreenFixture(platform::fake::FakePlatformOptions options = phone4Inch())
        : FakePlatformTest(std::move(options)),
          webViews(fakes.provide<platform::fake::FakeWebViewFactory>(&platform::Services::webViewFactory)) {
        loader().setTimeoutsEnabled(false);
        delegate.setApBaseBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBaseBgm, "mp3"));
        delegate.setApBattleBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBattleBgm, "mp3"));
        delegate.setApAlbumBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kAlbumBgm, "mp3"));
    }
    ~GameScreenFixture() override {
        window.reset();
        platform::ui::Animator::shared().reset();
    }

    // Makes the window with a plain root screen that hides the status bar, as the title screen does.
    void makeWindow() {
        window = std::make_unique<platform::ui::Window>();
        window->setRootViewController(std::make_unique<platform::ui::ViewController>());
        window->makeKeyAndVisible();
        window->setStatusBarHidden(true);
    }
    // A game screen with the title screen's hand-over; the caller may change it before it is shown.
    std::unique_ptr<TavrineViewController> makeScreen(
        int loadOption = TavrineViewController::LoadOptionStartPage) {
        auto screen = std::make_unique<TavrineViewController>();
        screen->setLoadOption(loadOption);
        screen->setAppId("17");
        screen->setTvxPfUrl(kPf);
        screen->setSiteUrl(kSite);
        return screen;
    }
    // Presents the screen without animation; its view loads and the first page is asked for.
    TavrineViewController& show(std::unique_ptr<TavrineViewController> screen) {
        if (!window)
            makeWindow();
        game = screen.get();
        window->rootViewController()->presentViewController(std::move(screen), false);
        fakes.runUntilIdle();
        return *game;
    }
    TavrineViewController& show(int loadOption = TavrineViewController::LoadOptionStartPage) {
        return show(makeScreen(loadOption));
    }

    // The engine behind the game screen's web view.
    platform::fake::FakeWebViewBackend& web() {
        auto* backend = game && game->webView()
                            ? dynamic_cast<platform::fake::FakeWebViewBackend*>(game->webView()->backend())
                            : nullptr;
        EXPECT_NE(backend, nullptr);
        return *backend;
    }
    // Addresses of the decisions asked so far, oldest first.
    std::vector<std::string> decidedUrls() {
        std::vector<std::string> urls;
        for (const auto& decision : web().decisions())
            urls.push_back(decision.url);
        return urls;
    }

    // A setting list in the downloads folder, as the download screen leaves it.
    void writeList(const std::string& listName, const std::string& text) {
        ASSERT_TRUE(platform::Files::writeAtomically(
            TavrineViewController::downloadsDirectory() + "/" + listName, text, 0644));
    }

    std::string trackPath(const std::string& name) {
        return fakes.paths().resourcesDirectory + "/audio/" + name + ".mp3";
    }
    bool playing(const std::string& name) {
        const auto record = fakes.app().audioTrackFactory().lastRecordFor(trackPath(name));
        return record && record->playing;
    }
    std::vector<std::string> playingTracks() {
        std::vector<std::string> names;
        for (const char* name : {AudioPlayer::kBaseBgm, AudioPlayer::kBattleBgm, AudioPlayer::kAlbumBgm})
            if (playing(name))
                names.push_back(name);
        return names;
    }

    std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& alert : alerts().alerts())
            titles.push_back(alert.title);
        return titles;
    }

    platform::fake::FakeWebViewFactory& webViews;
    AppDelegate delegate;
    std::unique_ptr<platform::ui::Window> window;
    TavrineViewController* game = nullptr;
};

}  // namespace game_test
