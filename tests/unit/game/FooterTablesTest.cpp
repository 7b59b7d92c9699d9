/*
 * Checks the footer's lookups one at a time, without a game screen: an address gives a bar type, a
 * bar type gives four button names, and a name gives the page to load. The tests call the footer
 * directly with literal input and compare complete results. The fake platform supplies the clock
 * and the stored defaults that some page addresses are built from.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/TavrineViewFooter.h"
#include "support/FakePlatformTest.h"

namespace {

using Names = std::vector<std::string>;

class FooterTables : public platform::fake::FakePlatformTest {
  protected:
    TavrineViewFooter& footer = TavrineViewFooter::sharedManager();

    // Names come out in kSlots order, so a name's position in the result is its slot: type 6 reads
    // mypage, room, bbs, rank.
    static Names namesOf(std::int32_t type) {
        const auto images = TavrineViewFooter::getFooterBarImages(type);
        Names names;
        for (const char* slot : TavrineViewFooter::kSlots)
            names.push_back(images.at(slot));
        return names;
    }
};

// The sections of the pattern list give the bar types 1 to 9; a section is found by containment, and the
// first section in type order wins when an address holds patterns of several.
TEST_F(FooterTables, AddressesGiveTheTypeOfTheFirstSectionTheyContain) {
    // The map iterates alphabetically, "BBS" (7) before "MYPAGE" (1), so its order cannot serve as
    // the type order. The empty entry under "SHOP" must be skipped: text search finds an empty
    // string in any address, which would turn "/quest/top" from 0 into 5.
    const std::map<std::string, std::vector<std::string>> patterns = {
        {"MYPAGE", {"/mypage/top"}},
        {"CLOSET", {"/avatar_closet/"}},
        {"ROOM", {"/mypage/detail_room"}},
        {"SALON", {"/salon/"}},
        {"SHOP", {"", "/shop/", "/history/buy"}},
        {"MATE", {"/mate/"}},
        {"BBS", {"/communication/"}},
        {"RANKING", {"/ranking/"}},
        {"COLLECTION", {"/collection_sheet/"}},
    };
    // Matching is case-sensitive and covers the query too. In "/shop/top?back=/mypage/top" the
    // shop pattern (5) stands first in the address, yet the lower type 1 wins.
    const struct {
        const char* url;
        std::int32_t type;
    } cases[] = {
        {"http://s/mypage/top?date=1", 1},
        {"http://s/avatar_closet/lists", 2},
        {"http://s/mypage/detail_room", 3},
        {"http://s/salon/top", 4},
        {"http://s/history/buy", 5},
        {"http://s/mate/lists", 6},
        {"http://s/communication/lists/1", 7},
        {"http://s/ranking/weekly", 8},
        {"http://s/collection_sheet/avatar_lists", 9},
        {"http://s/quest/top", 0},
        {"http://s/MYPAGE/TOP", 0},
        {"http://s/shop/top?back=/mypage/top", 1},
        {"http://s/ranking/x?from=/avatar_closet/", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(footer.footerBarTypeWithUrlWithFooterPattern(c.url, patterns), c.type) << c.url;
    // Absent sections count as no match and give 0.
    EXPECT_EQ(footer.footerBarTypeWithUrlWithFooterPattern("http://s/mypage/top", {}), 0);
    EXPECT_FALSE(TavrineViewFooter::checkUrlWithFooterUrlPattern("http://s/", {""}));
    EXPECT_FALSE(TavrineViewFooter::checkUrlWithFooterUrlPattern("http://s/", {}));
}

TEST_F(FooterTables, EveryBarTypeHasItsFourButtons) {
    // Types 10 to 15 have no pattern section, so the address lookup above cannot yield them. The
    // unknown type -1 gets the same four names as type 0.
    const std::map<std::int32_t, Names> bars = {
        {0, {"mypage", "closet", "room", "shop"}},
        {1, {"closet", "room", "shop", "album"}},
        {2, {"mypage", "salon", "avatarGacha", "collection"}},
        {3, {"mypage", "salon", "avatarGacha", "collection"}},
        {4, {"mypage", "room", "closet", "collection"}},
        {5, {"mypage", "closet", "room", "collection"}},
        {6, {"mypage", "room", "bbs", "rank"}},
        {7, {"mypage", "room", "mate", "rank"}},
        {8, {"mypage", "room", "mate", "bbs"}},
        {9, {"mypage", "closet", "room", "avatarGacha"}},
        {10, {"back", "mypage", "room", "shop"}},
        {11, {"mypage", "closet", "room", "recommend"}},
        {12, {"mypage", "closet", "room", "shop"}},
        {13, {"mypage", "salon", "shop", "collection"}},
        {14, {"mypage", "closet", "room", "shop"}},
        {15, {"mypage", "closet", "room", "shop"}},
        {-1, {"mypage", "closet", "room", "shop"}},
    };
    for (const auto& [type, names] : bars)
        EXPECT_EQ(namesOf(type), names) << type;
}

// Game-site pages carry a fresh time stamp, the board the stored player id ("(null)" without one, as
// every text made from an absent value); the recommend page is the platform's, with the app id.
TEST_F(FooterTables, ButtonsLeadToTheirPages) {
    const std::string stamp = "?date=20150101090000";
    // The instant is midnight UTC, so the 09 in the stamp comes from Tokyo's nine-hour offset.
    loop().setNow(1420070400);  // 2015-01-01 09:00:00 in Tokyo
    // The site address has no closing slash and the platform address has one; the expected pages
    // rely on both forms.
    const auto url = [&](const std::string& name) {
        return footer.getLoadUrl(name, "http://site", "http://pf/", "17");
    };
    // "back" has no page and "Mypage" differs in case, so both give an empty address.
    const std::map<std::string, std::string> pages = {
        {"mypage", "http://site/mypage/top" + stamp},
        {"room", "http://site/mypage/detail_room" + stamp},
        {"salon", "http://site/salon/top" + stamp},
        {"closet", "http://site/avatar_closet/lists" + stamp},
        {"shop", "http://site/shop/top" + stamp},
        {"mate", "http://site/mate/lists" + stamp},
        {"album", "http://site/album/menu" + stamp},
        {"collection", "http://site/collection_sheet/avatar_lists" + stamp},
        {"avatarGacha", "http://site/avatar_gacha/lists" + stamp},
        {"rank", "http://site/ranking/weekly_charm_list" + stamp},
        {"bbs", "http://site/communication/lists/(null)" + stamp},
        {"recommend", "http://pf/pages/leadlink2_ios?app_id=17"},
        {"back", ""},
        {"Mypage", ""},
    };
    for (const auto& [name, page] : pages)
        EXPECT_EQ(url(name), page) << name;
    // Stored only after the loop, because the "(null)" row needs the id to be absent. The next
    // call reads it afresh.
    defaults().setString("udSnsId", "12345678");
    EXPECT_EQ(url("bbs"), "http://site/communication/lists/12345678" + stamp);
}

}  // namespace
