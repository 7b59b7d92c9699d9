/*
 * Checks how the vsid cookie and its copy in the user record keep each other alive. Saving copies
 * a changed cookie into the record, while a page-load decision also works the other way and
 * restores a lost cookie from it. The first two tests call saveVsid directly; the last goes
 * through a shown screen. The record can hold a value only once a user row exists, so makeRow
 * comes first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"
#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

class GameScreenVsidTest : public GameScreenFixture {
  protected:
    void setVsidCookie(const std::string& value, const std::string& domain = "pf.example") {
        platform::Cookie cookie;
        cookie.name = "vsid";
        cookie.value = value;
        cookie.domain = domain;
        cookies().setCookie(cookie);
    }
    void makeRow() { TavrineCookieManager::sharedManager().parseCookieData("http://site.example/top"); }
    std::optional<std::string> stored() { return TavrineCookieManager::sharedManager().getVsid(); }

    // Never presented: it is there for calling saveVsid without any page load around it.
    std::unique_ptr<TavrineViewController> screen = makeScreen();
};

struct VsidCase {
    const char* name;
    bool row;
    std::optional<std::string> storedBefore;  // with a row: none leaves e_vsid unset
    std::vector<std::string> cookieValues;    // in storage order, on different domains
    std::optional<std::string> storedAfter;
};

// An absent or empty cookie never erases the record. Without a row the new value is not kept, and
// reading gives an empty string instead of no value.
TEST_F(GameScreenVsidTest, RecordFollowsAChangedCookie) {
    const VsidCase cases[] = {
        {"no cookie", true, "old", {}, "old"},
        {"cookie equal to the record", true, "same", {"same"}, "same"},
        {"changed cookie", true, "old", {"new"}, "new"},
        {"first value never stored", true, std::nullopt, {"new"}, "new"},
        {"empty cookie", true, "old", {""}, "old"},
        {"first cookie of the name wins", true, "old", {"first", "second"}, "first"},
        {"no row", false, std::nullopt, {"new"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cookies().deleteAllCookies();
        CoreDataManager& store = CoreDataManager::getInstance("UserInfoModel");
        // Rows outlast a loop turn, so they are removed and the removal saved; otherwise the case
        // without a row would find the previous one.
        if (auto rows = store.selectWhere("UserInfo", std::nullopt))
            for (const auto& row : *rows)
                store.deleteRecord(row);
        store.save();
        if (c.row)
            makeRow();
        // The old value is written by the code under test, through a cookie that is removed again
        // so that only the case's own cookies remain.
        if (c.storedBefore) {
            setVsidCookie(*c.storedBefore);
            screen->saveVsid();
            cookies().deleteAllCookies();
        }
        // A cookie with the same name and domain would replace the earlier one, so each value gets
        // its own host.
        for (std::size_t i = 0; i < c.cookieValues.size(); ++i)
            setVsidCookie(c.cookieValues[i], "host" + std::to_string(i) + ".example");

        screen->saveVsid();

        EXPECT_EQ(stored(), c.storedAfter);
    }
}

// The record keeps the last value the storage held, also once the cookie is gone.
TEST_F(GameScreenVsidTest, RecordKeepsFollowingTheCookieAcrossLoads) {
    makeRow();
    setVsidCookie("v1");
    screen->saveVsid();
    setVsidCookie("v2");
    screen->saveVsid();
    EXPECT_EQ(stored(), "v2");
    cookies().deleteAllCookies();
    screen->saveVsid();
    EXPECT_EQ(stored(), "v2");
}

// Each page-load decision first restores a lost cookie from the record, then lets the record follow the
// cookie the site set since.
TEST_F(GameScreenVsidTest, PageLoadsRestoreTheCookieAndTheRecordFollowsIt) {
    makeRow();
    setVsidCookie("v1");
    screen->saveVsid();
    cookies().deleteAllCookies();
    // The first page's decision is enough to bring the cookie back; the load need not finish.
    show();

    ASSERT_TRUE(TavrineCookieManager::sharedManager().isVsidAvailable());
    EXPECT_EQ(TavrineCookieManager::sharedManager().getVsidFromCookie(), "v1");
    EXPECT_EQ(stored(), "v1");

    // The restored v1 has to go first, since the first cookie of that name wins.
    cookies().deleteAllCookies();
    setVsidCookie("v2");
    // Not settled afterwards: the decision on the link itself must have updated the record.
    web().simulateLinkClick("http://site.example/mypage/top");
    EXPECT_EQ(stored(), "v2");
}

}  // namespace
}  // namespace game_test
