#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"
#include "platform/NotificationCenter.h"
#include "platform/fake/FakeAppServices.h"
#include "support/FakePlatformTest.h"

namespace startup_test {

// The fake platform with its application-level fakes at hand, plus the small steps the start-up tests
// share: seeding the guest id, reading the request log by path, answering a request by path, and a log of
// the named notifications the system posts.
class StartupTestFixture : public platform::fake::FakePlatformTest {
  protected:
    static constexpr const char* kPf = "http://pf.example/";

    StartupTestFixture() : app(fakes.app()) {
        for (const char* name : {"SessionCheck", "PopupOpen", "TavrineViewActive"})
            observers.push_back(
                fakes.notificationCenter().addObserver(name, [this, name] { posted.push_back(name); }));
    }

    platform::fake::FakeApplicationHost& host() { return app.applicationHost(); }

    void setGuestCookie(const std::string& value = "guest-1") {
        platform::Cookie cookie;
        cookie.name = "CakeCookie[guest_uid]";
        cookie.value = value;
        cookie.domain = "pf.example";
        cookies().setCookie(cookie);
    }
    // A user record whose guest id is set (true) or was never set (false); no cookie stays behind.
    void storeUserRecord(bool withGuestId) {
        platform::Cookie session;
        session.name = "TVX_LOGIN_SESSION";
        session.value = "tvx";
        session.domain = "pf.example";
        cookies().setCookie(session);
        if (withGuestId)
            setGuestCookie();
        TavrineCookieManager::sharedManager().parseCookieData("http://site.example/top");
        cookies().deleteAllCookies();
    }

    void clearUserRecord() {
        auto& store = CoreDataManager::getInstance("UserInfoModel");
        for (const auto& row :
             store.selectWhere("UserInfo", std::nullopt).value_or(std::vector<platform::RecordPtr>{}))
            store.deleteRecord(row);
        store.save();
    }

    // The logged requests' URLs with the platform base URL cut off, oldest first.
    std::vector<std::string> paths() {
        std::vector<std::string> result;
        for (const auto& sent : loader().requests()) {
            const std::string& url = sent.request.url;
            result.push_back(url.rfind(pf, 0) == 0 ? url.substr(pf.size()) : url);
        }
        return result;
    }
    // Paths of the requests that went out since the mark.
    std::vector<std::string> pathsSince(std::size_t mark) {
        auto all = paths();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(mark, all.size())),
                                        all.end());
    }
    std::size_t openIndex(const std::string& path) {
        const auto index = loader().findRequest(pf + path, true);
        EXPECT_TRUE(index.has_value()) << "no open request for " << path;
        return index.value_or(0);
    }
    // Answers the oldest open request of the path, then runs the loop.
    void answer(const std::string& path, const std::string& body) {
        loader().respond(openIndex(path), 200, body);
        fakes.runUntilIdle();
    }
    void failRequest(const std::string& path) {
        loader().fail(openIndex(path), platform::UrlError::NotConnectedToInternet);
        fakes.runUntilIdle();
    }
    std::optional<std::string> storedText(const std::string& key) { return defaults().stringForKey(key); }

    platform::fake::FakeAppServices& app;
    // The base URL that paths() cuts off and answer() looks under.
    std::string pf = kPf;
    std::vector<std::string> posted;
    std::vector<platform::Subscription> observers;
};

}  // namespace startup_test
