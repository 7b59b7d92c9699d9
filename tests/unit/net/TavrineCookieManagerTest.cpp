/*
 * Follows the session cookies from the fake cookie jar into the single UserInfo row and out again
 * through the getters. parseCookieData makes that row from the cookies and the page's address, and
 * completeInterruptedStart makes it from the cookies alone; neither changes a row that exists. The
 * six getters read the row and not the jar, whereas getVsidFromCookie and the two availability
 * checks look at the jar.
 */
#include <gtest/gtest.h>

#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"
#include "support/FakePlatformTest.h"

using platform::Cookie;
using platform::fake::FakePlatformTest;

namespace {

using Stored = std::optional<std::string>;

class TavrineCookieManagerTest : public FakePlatformTest {
  protected:
    TavrineCookieManager& manager() { return TavrineCookieManager::sharedManager(); }
    // The domain is part of a cookie's identity, so one name under two domains makes two cookies,
    // while the same pair replaces the value.
    void setCookie(const std::string& name, const std::string& value,
                   const std::string& domain = "pf.example") {
        Cookie cookie;
        cookie.name = name;
        cookie.value = value;
        cookie.domain = domain;
        cookies().setCookie(cookie);
    }
    // The first four end up in the row; vsid is there to show that it does not.
    void setSessionCookies() {
        setCookie("TVX_LOGIN_SESSION", "tvx");
        setCookie("CakeCookie[AUTH_KEY]", "auth");
        setCookie("CakeCookie[guest_uid]", "guest");
        setCookie("PHPSESSID", "php");
        setCookie("vsid", "v1");
    }
    // The six getters in one row: guest, session, auth key, PHP session, callback page, vsid.
    std::vector<Stored> stored() {
        auto& m = manager();
        return {m.getGuestUid(),  m.getSessionId(),   m.getAuthKey(),
                m.getPhpsessId(), m.getcallBackUrl(), m.getVsid()};
    }
    // A failed select reads as no rows.
    std::vector<platform::RecordPtr> rows() {
        return CoreDataManager::getInstance("UserInfoModel")
            .selectWhere("UserInfo", std::nullopt)
            .value_or(std::vector<platform::RecordPtr>{});
    }
};

}  // namespace

TEST_F(TavrineCookieManagerTest, GettersTellNoRowFromAnUnsetAttribute) {
    setCookie("CakeCookie[guest_uid]", "guest");
    // The guest cookie alone is enough for this check, yet the getters below still find nothing,
    // since no row has been made.
    EXPECT_TRUE(manager().isTavrineCookieAvailable());
    EXPECT_EQ(stored(), std::vector<Stored>(6, ""));  // no row

    cookies().deleteAllCookies();
    setCookie("TVX_LOGIN_SESSION", "tvx");
    // An empty address is not stored, so the callback page stays unset instead of becoming an
    // empty string.
    manager().parseCookieData("");
    EXPECT_EQ(stored(), (std::vector<Stored>{std::nullopt, "tvx", std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt}));
    EXPECT_NE(manager().getPhpsessId(), "");  // no value counts as a stored value
}

TEST_F(TavrineCookieManagerTest, ParseCookieDataStoresTheSessionOnceAndNeverTheVsid) {
    setSessionCookies();
    manager().parseCookieData("http://site/mypage?x=1");
    EXPECT_EQ(stored(),
              (std::vector<Stored>{"guest", "tvx", "auth", "php", "http://site/mypage?x=1", std::nullopt}));

    // A later success finds the row and changes nothing, whatever the cookies and the page.
    setCookie("CakeCookie[guest_uid]", "other");
    manager().parseCookieData("http://site/elsewhere");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(manager().getGuestUid(), "guest");
    EXPECT_EQ(manager().getcallBackUrl(), "http://site/mypage?x=1");
}

TEST_F(TavrineCookieManagerTest, TheCollectionTakesTheLastCookieOfANameAndLookupsTheFirst) {
    setCookie("vsid", "first", "pf.example");
    setCookie("vsid", "second", "site.example");
    setCookie("PHPSESSID", "php-a", "pf.example");
    setCookie("PHPSESSID", "php-b", "site.example");
    EXPECT_TRUE(manager().isVsidAvailable());
    // A direct lookup stops at the first match, but parseCookieData gathers the cookies by name,
    // so a later one overwrites an earlier one and php-b is stored.
    EXPECT_EQ(manager().getVsidFromCookie(), "first");
    manager().parseCookieData("");
    EXPECT_EQ(manager().getPhpsessId(), "php-b");
    EXPECT_EQ(manager().getVsid(), std::nullopt);
}

TEST_F(TavrineCookieManagerTest, NoCookiesOfTheNames) {
    setCookie("other", "x");
    EXPECT_FALSE(manager().isTavrineCookieAvailable());
    EXPECT_FALSE(manager().isVsidAvailable());
    // A missing cookie gives an empty string, not a missing value.
    EXPECT_EQ(manager().getVsidFromCookie(), "");
}

TEST_F(TavrineCookieManagerTest, SaveCookieDataKeepsOnlyTheKnownEntries) {
    // PHPSESSID is renamed to e_php_session and e_callback_url keeps its name; the other two
    // entries are left out.
    manager().saveCookieData(
        {{"PHPSESSID", "php"}, {"vsid", "v"}, {"e_callback_url", "cb"}, {"e_sns_id", "x"}});
    // Reads the rows the fake holds as saved, so a record that was merely pending would fail the
    // test.
    const auto saved =
        records().savedRows(fakes.paths().documentsDirectory + "/UserInfoModel.sqlite", "UserInfo");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front(),
              (platform::fake::FakeRecordValues{{"e_php_session", "php"}, {"e_callback_url", "cb"}}));
    // Shows that the dropped entries were filtered beforehand and not offered to the record as
    // attributes it lacks.
    EXPECT_EQ(records().unknownAttributeUses(), 0u);
}

TEST_F(TavrineCookieManagerTest, AnUnopenableStoreLeavesEveryGetterWithNoRow) {
    // Set before the manager is used, because the store is opened just once in a run.
    records().failOpen(platform::RecordError{26, "file is not a database", ""});
    // Keeps the report of the failed opening out of the test's output; its text does not matter
    // here.
    testing::internal::CaptureStderr();
    setSessionCookies();
    manager().parseCookieData("http://site/cb");
    EXPECT_EQ(stored(), std::vector<Stored>(6, ""));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(&manager(), &TavrineCookieManager::sharedManager());
}

// A kill between the answer's cookies and the record's save leaves the cookies alone; the next launch
// makes the record from them, and a record that exists is never touched.
TEST_F(TavrineCookieManagerTest, AnInterruptedStartIsCompletedFromTheKeptCookies) {
    setCookie("TVX_LOGIN_SESSION", "tvx");
    // parseCookieData would make a row from this session cookie alone, but completing a start also
    // asks for the guest cookie.
    EXPECT_FALSE(manager().completeInterruptedStart()) << "without the guest cookie no start was kept";
    EXPECT_TRUE(rows().empty());

    setSessionCookies();
    EXPECT_TRUE(manager().completeInterruptedStart());
    // The page's address is not among the cookies, so a row made this way has no callback page.
    EXPECT_EQ(stored(), (std::vector<Stored>{"guest", "tvx", "auth", "php", std::nullopt, std::nullopt}));

    setCookie("CakeCookie[guest_uid]", "other");
    // False here means that nothing was made, as the row from the first completion already exists.
    EXPECT_FALSE(manager().completeInterruptedStart());
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(manager().getGuestUid(), "guest");
}
