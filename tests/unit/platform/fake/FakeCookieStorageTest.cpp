/*
 * Checks how the in-memory cookie storage identifies, orders, matches and expires cookies. A
 * cookie is known by name, domain and path together, and the list keeps the order of first
 * storing. Lookups by URL or by name work on that list and leave out expired cookies, with time
 * read from a clock that a test can supply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/FakeCookieStorage.h"

using platform::Cookie;
using platform::CookieStorage;
using platform::fake::FakeCookieStorage;

namespace {

// The defaults make two cookies of one name the same cookie unless a test gives another domain or
// path.
Cookie cookie(std::string name, std::string value, std::string domain = "game.test", std::string path = "/") {
    Cookie made;
    made.name = std::move(name);
    made.value = std::move(value);
    made.domain = std::move(domain);
    made.path = std::move(path);
    return made;
}

std::vector<std::string> namesAndValues(const std::vector<Cookie>& cookies) {
    std::vector<std::string> texts;
    for (const auto& c : cookies)
        texts.push_back(c.name + "=" + c.value);
    return texts;
}

}  // namespace

TEST(FakeCookieStorage, KeepsFirstStoredOrderAndReplacingKeepsThePlace) {
    FakeCookieStorage storage;
    storage.setCookie(cookie("vsid", "1"));
    storage.setCookie(cookie("PHPSESSID", "p"));
    // Another domain makes this a separate cookie, so it is added at the end and does not replace
    // the first.
    storage.setCookie(cookie("vsid", "2", "other.test"));
    storage.setCookie(cookie("vsid", "3"));  // same name, domain and path as the first
    EXPECT_EQ(namesAndValues(storage.cookies()),
              (std::vector<std::string>{"vsid=3", "PHPSESSID=p", "vsid=2"}));
    // Deletion ignores the value: the empty one here still removes "vsid=3", while the cookie at
    // other.test stays.
    storage.deleteCookie(cookie("vsid", "", "game.test"));
    EXPECT_EQ(namesAndValues(storage.cookies()), (std::vector<std::string>{"PHPSESSID=p", "vsid=2"}));
    storage.deleteAllCookies();
    EXPECT_TRUE(storage.cookies().empty());
}

TEST(FakeCookieStorage, CookiesForUrlMatchHostDomainAndPathPrefix) {
    FakeCookieStorage storage;
    storage.setCookie(cookie("host", "1", "game.test"));
    storage.setCookie(cookie("domain", "2", ".game.test"));
    storage.setCookie(cookie("path", "3", "game.test", "/nativeapp"));
    Cookie secure = cookie("secure", "4");
    secure.secure = true;
    storage.setCookie(secure);
    struct Case {
        std::string url;
        std::vector<std::string> expected;
    };
    // The host is compared without regard to case or port, the path by prefix, and a secure cookie
    // is given only to https. A text that is no URL yields an empty list.
    const std::vector<Case> cases = {
        {"http://game.test/", {"host=1", "domain=2"}},
        {"http://GAME.test:8080/nativeapp/get?x=1", {"host=1", "domain=2", "path=3"}},
        {"https://game.test/", {"host=1", "domain=2", "secure=4"}},
        {"http://www.game.test/nativeapp", {"domain=2"}},
        {"http://notgame.test/", {}},
        {"not a url", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesAndValues(storage.cookiesForUrl(c.url)), c.expected) << c.url;
}

TEST(FakeCookieStorage, ExpiredCookiesAreGoneAndStoringOneDeletes) {
    double now = 1000;
    // The clock reads the local variable, so assigning to it moves the storage's time.
    FakeCookieStorage storage([&] { return now; });
    Cookie shortLived = cookie("a", "1");
    shortLived.expires = 1010;
    storage.setCookie(shortLived);
    storage.setCookie(cookie("b", "2"));
    // Expiry is inclusive: at exactly 1010 a cookie that expires at 1010 is gone.
    now = 1010;
    EXPECT_EQ(namesAndValues(storage.cookies()), (std::vector<std::string>{"b=2"}));
    Cookie expired = cookie("b", "");
    // An expiry of 1 lies far before the clock's 1010, so storing this cookie removes the living
    // "b".
    expired.expires = 1;
    storage.setCookie(expired);
    EXPECT_TRUE(storage.cookies().empty());
}

TEST(FakeCookieStorage, TheFirstCookieOfANameIsTheListsFirstThatLives) {
    double now = 1000;
    FakeCookieStorage storage([&] { return now; });
    Cookie shortLived = cookie("vsid", "short", "pf.test");
    shortLived.expires = 1010;
    storage.setCookie(shortLived);
    storage.setCookie(cookie("vsid", "site"));
    storage.setCookie(cookie("vsid", "pf", "pf.test", "/game"));
    // Falling back to an empty Cookie turns a missing result into a failed comparison, where
    // reading an empty optional would be undefined.
    EXPECT_EQ(storage.firstCookieNamed("vsid").value_or(Cookie{}).value, "short");
    now = 1010;
    EXPECT_EQ(storage.firstCookieNamed("vsid").value_or(Cookie{}).value, "site");
    // Removes the cookie at game.test with path "/", which leaves only the one with path "/game".
    storage.deleteCookie(cookie("vsid", ""));
    EXPECT_EQ(storage.firstCookieNamed("vsid").value_or(Cookie{}).path, "/game");
    EXPECT_FALSE(storage.firstCookieNamed("PHPSESSID"));
}

TEST(FakeCookieStorage, APolicyOfNeverIgnoresNewCookies) {
    FakeCookieStorage storage;
    storage.setAcceptPolicy(CookieStorage::AcceptPolicy::Never);
    storage.setCookie(cookie("a", "1"));
    EXPECT_TRUE(storage.cookies().empty());
    EXPECT_EQ(storage.acceptPolicy(), CookieStorage::AcceptPolicy::Never);
}
