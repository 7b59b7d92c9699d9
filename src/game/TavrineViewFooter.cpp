#include "game/TavrineViewFooter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

struct Section {
    const char* name;
    std::int32_t type;
};

// The phone platform leaves open the order in which the sections are tried (the key order of a
// dictionary of their names). They are tried in the order of their bar types, which is also the order in
// which the setting list files its lines, so an address with patterns of several sections always gets the
// type of the first of them.
constexpr std::array<Section, 9> kSections = {{
    {"MYPAGE", 1},
    {"CLOSET", 2},
    {"ROOM", 3},
    {"SALON", 4},
    {"SHOP", 5},
    {"MATE", 6},
    {"BBS", 7},
    {"RANKING", 8},
    {"COLLECTION", 9},
}};

using Slots = std::array<const char*, 4>;

struct BarType {
    std::int32_t type;
    Slots names;
};

constexpr Slots kDefaultBar = {"mypage", "closet", "room", "shop"};

constexpr std::array<BarType, 14> kBars = {{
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
}};

// A button's page: on the game site (with a time stamp, and for the board with the player's id) or on the
// platform server.
struct Page {
    const char* name;
    bool sitePage;
    bool withSnsId;
    const char* path;
};

constexpr std::array<Page, 12> kPages = {{
    {"mypage", true, false, "/mypage/top"},
    {"room", true, false, "/mypage/detail_room"},
    {"salon", true, false, "/salon/top"},
    {"closet", true, false, "/avatar_closet/lists"},
    {"shop", true, false, "/shop/top"},
    {"mate", true, false, "/mate/lists"},
    {"album", true, false, "/album/menu"},
    {"collection", true, false, "/collection_sheet/avatar_lists"},
    {"bbs", true, true, "/communication/lists/"},
    {"avatarGacha", true, false, "/avatar_gacha/lists"},
    {"rank", true, false, "/ranking/weekly_charm_list"},
    {"recommend", false, false, "pages/leadlink2_ios?app_id="},
}};

struct Shared {
    std::mutex lock;
    std::unique_ptr<TavrineViewFooter> instance;
};

Shared& shared() {
    static Shared state;
    return state;
}

}  // namespace

const std::vector<std::string>& TavrineViewFooter::releasableButtons() {
    static const std::vector<std::string> names = {"closet", "room", "salon", "shop",       "mate",
                                                   "bbs",    "rank", "album", "collection", "avatarGacha"};
    return names;
}

TavrineViewFooter& TavrineViewFooter::sharedManager() {
    Shared& state = shared();
    std::lock_guard guard(state.lock);
    if (!state.instance) {
        state.instance.reset(new TavrineViewFooter());
        platform::ProgramState::onReset([] {
            Shared& reset = shared();
            std::lock_guard resetGuard(reset.lock);
            reset.instance.reset();
        });
    }
    return *state.instance;
}

std::int32_t TavrineViewFooter::footerBarTypeWithUrlWithFooterPattern(
    const std::string& url, const std::map<std::string, std::vector<std::string>>& footerPattern) const {
    for (const Section& section : kSections) {
        const auto patterns = footerPattern.find(section.name);
        if (patterns != footerPattern.end() && checkUrlWithFooterUrlPattern(url, patterns->second))
            return section.type;
    }
    return 0;
}

bool TavrineViewFooter::checkUrlWithFooterUrlPattern(const std::string& url,
                                                     const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return platform::Text::contains(url, pattern); });
}

std::map<std::string, std::string> TavrineViewFooter::getFooterBarImages(std::int32_t type) {
    Slots names = kDefaultBar;
    for (const BarType& bar : kBars)
        if (bar.type == type)
            names = bar.names;
    std::map<std::string, std::string> images;
    for (std::size_t i = 0; i < names.size(); ++i)
        images[kSlots[i]] = names[i];
    return images;
}

std::string TavrineViewFooter::getLoadUrl(const std::string& name, const std::string& siteUrl,
                                          const std::string& tvxPfUrl, const std::string& appId) {
    siteUrl_ = siteUrl;
    tvxPfUrl_ = tvxPfUrl;
    appId_ = appId;
    for (const Page& page : kPages)
        if (name == page.name)
            return setLoadUrl(page.sitePage, page.withSnsId, page.path);
    return "";
}

// Game-site pages carry the player's id (for the board) and a fresh time stamp; the platform's page the
// app id.
std::string TavrineViewFooter::setLoadUrl(bool sitePage, bool withSnsId, const std::string& path) const {
    if (!sitePage)
        return tvxPfUrl_ + path + appId_;
    std::string url = siteUrl_ + path;
    // Without a stored id the address holds "(null)", as every text built from an absent value does.
    if (withSnsId) {
        const auto* defaults = platform::current().userDefaults;
        url +=
            (defaults ? defaults->stringForKey(UserDefaultsKeys::kSnsId) : std::nullopt).value_or("(null)");
    }
    return url + "?date=" + TavrineCommon::getNowDate("0");
}
