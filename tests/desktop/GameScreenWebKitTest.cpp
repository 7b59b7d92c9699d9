// The game screen on WebKit, with the pages of a test server as the game's two servers: the start page
// of load option 2 carries the stored session, and an in-page command acts only when the document in the
// frame that navigates is of the game's servers (a game page may hold a frame of another site, whose
// commands are not the page's).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WebViewGtkHarness.h"
#include "app/AppDelegate.h"
#include "game/TavrineViewController.h"
#include "media/AudioPlayer.h"
#include "platform/ProgramState.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxAppServices.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"
#include "title/AppTopViewController.h"

namespace desktoptest {
namespace {

using platform::NavigationType;

class GameScreenWebKitTest : public ::testing::Test {
  protected:
    GameScreenWebKitTest()
        : app_(harness.loop(), harness.platform().notificationCenter(), harness.platform().paths(),
               recordingHandlers()) {
        app_.fill(harness.platform().services());
        harness.platform().install();
        delegate_.setApBaseBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBaseBgm, "mp3"));
        delegate_.setApBattleBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kBattleBgm, "mp3"));
        delegate_.setApAlbumBgm(AudioPlayer::initWithFilenameOfTypeDelegate(AudioPlayer::kAlbumBgm, "mp3"));
        servePages();
    }
    ~GameScreenWebKitTest() override {
        window_.reset();
        platform::ui::Animator::shared().reset();
        harness.runUntilIdle();
        platform::ProgramState::reset();
    }

    platform::LinuxApplicationHost::SchemeHandlers recordingHandlers() {
        platform::LinuxApplicationHost::SchemeHandlers handlers;
        handlers.hasHandler = [](const std::string&) { return true; };
        handlers.launch = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        return handlers;
    }

    // The start page, a game page with no frame, and a game page holding a frame of another origin that
    // navigates to whatever address the test hands it.
    void servePages() {
        auto& server = harness.server();
        server.setPage("/pf/ios_app/showApp", {200, "<p>start</p>", {}, false});
        server.setPage("/game/plain", {200, "<p>plain</p>", {}, false});
        server.setPage(
            "/game/framed",
            {200,
             "<script>window.addEventListener('message', function (e) { document.title = e.data; });"
             "</script><iframe src='" +
                 harness.foreignUrl("/ad") + "'></iframe>",
             {},
             false});
        server.setPage(
            "/ad", {200,
                    "<script>window.addEventListener('message', function (e) { location.href = e.data; });"
                    " parent.postMessage('ready', '*');</script>",
                    {},
                    false});
    }

    // The game screen as the title screen hands it over, on the start page of the test's server.
    void showGame(int loadOption = TavrineViewController::LoadOptionStartPage,
                  std::optional<StringDictionary> cookieDict = std::nullopt) {
        window_ = std::make_unique<platform::ui::Window>();
        window_->setRootViewController(std::make_unique<platform::ui::ViewController>());
        window_->makeKeyAndVisible();
        auto screen = std::make_unique<TavrineViewController>();
        screen->setLoadOption(loadOption);
        screen->setCookieDict(std::move(cookieDict));
        screen->setAppId("17");
        screen->setTvxPfUrl(harness.url("/pf/"));
        screen->setSiteUrl(harness.url(""));
        game_ = screen.get();
        window_->rootViewController()->presentViewController(std::move(screen), false);
        ASSERT_TRUE(
            harness.runUntil([&] { return committed() == harness.url("/pf/ios_app/showApp?app_id=17"); }));
    }

    platform::GtkWebViewBackend& web() {
        return static_cast<platform::GtkWebViewBackend&>(*game_->webView()->backend());
    }
    std::string committed() { return game_ && game_->webView() ? game_->webView()->committedUrl() : ""; }

    void openPage(const std::string& path) {
        harness.simulateNavigation(web(), harness.url(path), NavigationType::LinkClicked);
        ASSERT_TRUE(harness.runUntil([&] { return committed() == harness.url(path) && !web().isLoading(); }));
    }

    // The frame of the page navigates to the address; returns once the game screen has decided it.
    void frameNavigates(const std::string& url) {
        const auto before = web().pageDecisions();
        web().stringByEvaluatingJavaScript("frames[0].postMessage('" + url + "', '*');");
        ASSERT_TRUE(harness.runUntil([&] { return web().pageDecisions() > before; }));
        harness.runUntilIdle();
    }

    WebViewGtkHarness harness;
    std::vector<std::string> opened;

  private:
    platform::LinuxAppServices app_;
    AppDelegate delegate_;
    std::unique_ptr<platform::ui::Window> window_;
    TavrineViewController* game_ = nullptr;
};

TEST_F(GameScreenWebKitTest, StartPageOfLoadOptionTwoCarriesTheStoredSession) {
    platform::Cookie stored;
    stored.name = "vsid";
    stored.value = "v1";
    stored.domain = "127.0.0.1";
    harness.platform().cookieStorage().setCookie(stored);
    AppTopViewController::StoredSessionValues values;
    values.sessionId = "s1";
    values.guestUid = "gu12345678";
    values.authKey = "k1";
    values.phpsessId = "p1";
    ASSERT_NO_FATAL_FAILURE(showGame(TavrineViewController::LoadOptionStartPageWithHeaders,
                                     AppTopViewController::prepareCookieDict(values)));
    const auto& sent = harness.server().received().back();
    EXPECT_EQ(sent.path, "/pf/ios_app/showApp");
    EXPECT_EQ(sent.header("Cookie"),
              "TVX_LOGIN_SESSION=s1; CakeCookie[guest_uid]=gu12345678; "
              "CakeCookie[AUTH_KEY]=k1; PHPSESSID=p1; vsid=v1");
}

TEST_F(GameScreenWebKitTest, CommandsOfAForeignFrameInAGamePageDoNothing) {
    ASSERT_NO_FATAL_FAILURE(showGame());
    ASSERT_NO_FATAL_FAILURE(openPage("/game/framed"));
    ASSERT_TRUE(harness.runScriptUntilTitle(web(), "", "ready"));
    auto& defaults = *platform::current().userDefaults;
    defaults.setString("udSnsId", "12345678");

    ASSERT_NO_FATAL_FAILURE(frameNavigates("link:app_control@url=http://example.invalid/from-the-frame"));
    ASSERT_NO_FATAL_FAILURE(frameNavigates("http://tavrine/transferStartResponse?status=1&sns_id=666"));
    ASSERT_NO_FATAL_FAILURE(frameNavigates("http://tavrine/chargeRequest?send_data=e30="));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(defaults.stringForKey("udSnsId"), "12345678") << "the transfer answer was not taken";
    EXPECT_EQ(defaults.stringForKey("udActionType"), std::nullopt) << "the purchase command was not taken";
    EXPECT_TRUE(harness.platform().alertCenter().alerts().empty());
    EXPECT_EQ(committed(), harness.url("/game/framed"));

    // The same command from a game page of its own acts.
    ASSERT_NO_FATAL_FAILURE(openPage("/game/plain"));
    harness.simulateNavigation(web(), "link:app_control@url=http://example.invalid/from-the-page",
                               NavigationType::LinkClicked);
    harness.runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.invalid/from-the-page"});
    // The page's purchase command is taken; a payload that names nothing to buy ends with the alert.
    harness.simulateNavigation(web(),
                               "http://tavrine/chargeRequest?send_data=e30=", NavigationType::LinkClicked);
    harness.runUntilIdle();
    EXPECT_EQ(defaults.stringForKey("udActionType"), "1");
    ASSERT_EQ(harness.platform().alertCenter().alerts().size(), 1u);
    EXPECT_EQ(harness.platform().alertCenter().alerts()[0].message, "購入が許可されていません。");
}

}  // namespace
}  // namespace desktoptest
