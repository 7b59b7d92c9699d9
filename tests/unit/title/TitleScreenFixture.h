#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "game/TavrineViewController.h"
#include "net/TavrineCookieManager.h"
#include "platform/AlertCenter.h"
#include "platform/fake/FakeAppServices.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/FakePlatformTest.h"
#include "title/AppTopViewController.h"
#include "title/AppVersionChecker.h"

namespace title_test {

inline constexpr const char* kRecoveryCheck = "ios_app/recovery_confirm_request";
inline constexpr const char* kMaintenance = "ios_app/maintenance_check";
inline constexpr const char* kGameStart = "ios_app/gameStartRequest";
inline constexpr const char* kRecovery = "ios_app/recovery_request";

// Recovery-check answers by meaning.
inline constexpr const char* kHasData = R"({"status":"0","confirm_status":"0","sns_id":"4711"})";
inline constexpr const char* kNoData = R"({"status":"0","confirm_status":"1"})";
inline constexpr const char* kInconclusive = R"({"status":"1"})";

// The title screen on the fake platform, presented by a plain root screen in a key window as the
// download screen presents it, with an application delegate that holds the music players.
class TitleScreenFixture : public platform::fake::FakePlatformTest {
  protected:
    static constexpr const char* kPf = "http://pf.example/";
    static constexpr const char* kSite = "http://site.example";

    explicit TitleScreenFixture(platform::fake::FakePlatformOptions options = defaultOptions())
        : FakePlatformTest(std::move(options)),
          app(fakes.make<platform::fake::FakeAppServices>(loop(), fakes.notificationCenter(),
                                                          fakes.paths())) {
        app.fill(fakes.services());
        loader().setTimeoutsEnabled(false);
    }
    ~TitleScreenFixture() override {
        window.reset();
        platform::ui::Animator::shared().reset();
    }

    // Presents the title screen; its view loads and the appearance begins at once.
    void showTitle() {
        window = std::make_unique<platform::ui::Window>();
        window->setRootViewController(std::make_unique<platform::ui::ViewController>());
        window->makeKeyAndVisible();
        auto title = std::make_unique<AppTopViewController>();
        title->setAppId("17");
        title->setTvxPfUrl(kPf);
        title->setSiteUrl(kSite);
        screen = title.get();
        window->rootViewController()->presentViewController(std::move(title), false);
        fakes.runUntilIdle();
    }
    // Through logo and notes to the notes being shown (5 s), with the recovery check answered.
    void showNotes(const char* recoveryAnswer = kNoData) {
        showTitle();
        answer(kRecoveryCheck, recoveryAnswer);
        fakes.advance(5.0);
    }
    // Touches the notes and lets the fade run to the start branch.
    void touchNotes() {
        window->tapView(*screen->notesImageView());
        fakes.advance(0.5);
    }
    // From the notes to the buttons of a new player: no cookie and no record, so the movie plays first.
    void showButtons(const char* recoveryAnswer = kNoData) {
        showNotes(recoveryAnswer);
        touchNotes();
        app.moviePlayerFactory().finish(*app.moviePlayerFactory().lastRecord(),
                                        platform::MoviePlayer::FinishReason::PlaybackEnded);
        fakes.advance(3.0);
    }

    // Requests by path below the platform base URL.
    std::size_t sentCount(const std::string& path) {
        std::size_t count = 0;
        for (const auto& sent : loader().requests())
            count += sent.request.url.rfind(kPf + path, 0) == 0 ? 1 : 0;
        return count;
    }
    std::size_t openCount(const std::string& path) {
        std::size_t count = 0;
        for (const auto& sent : loader().requests())
            count += (sent.request.url.rfind(kPf + path, 0) == 0 && !sent.answered) ? 1 : 0;
        return count;
    }
    void answer(const std::string& path, const std::string& body) {
        const auto index = loader().findRequest(kPf + path, true);
        ASSERT_TRUE(index.has_value()) << "no open request for " << path;
        loader().respond(*index, 200, body);
        fakes.runUntilIdle();
    }
    void failRequest(const std::string& path) {
        const auto index = loader().findRequest(kPf + path, true);
        ASSERT_TRUE(index.has_value()) << "no open request for " << path;
        loader().fail(*index, platform::UrlError::NotConnectedToInternet);
        fakes.runUntilIdle();
    }

    // The alerts on screen, front last.
    const std::vector<platform::Alert>& shownAlerts() { return alerts().alerts(); }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& alert : shownAlerts())
            messages.push_back(alert.message);
        return messages;
    }
    std::string frontMessage() { return shownAlerts().empty() ? "" : shownAlerts().back().message; }

    TavrineViewController* gameScreen() const {
        return dynamic_cast<TavrineViewController*>(screen->presentedViewController());
    }

    void setGuestCookie() {
        platform::Cookie cookie;
        cookie.name = "CakeCookie[guest_uid]";
        cookie.value = "guest-1";
        cookie.domain = "pf.example";
        cookies().setCookie(cookie);
    }
    // A user record made from the stored cookies; no cookie stays behind.
    void storeUserRecord(bool withGuestId) {
        platform::Cookie session;
        session.name = "TVX_LOGIN_SESSION";
        session.value = "tvx-9";
        session.domain = "pf.example";
        cookies().setCookie(session);
        if (withGuestId)
            setGuestCookie();
        TavrineCookieManager::sharedManager().parseCookieData("http://site.example/top");
        cookies().deleteAllCookies();
    }

    platform::fake::FakeAppServices& app;
    AppDelegate delegate;
    std::unique_ptr<platform::ui::Window> window;
    AppTopViewController* screen = nullptr;
};

}  // namespace title_test
