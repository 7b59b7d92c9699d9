/*
 * Chooses where the title screen leads once its notes are gone, and builds the game screen for it.
 * The stored session values are read once, then tested in a fixed order: a transfer wins over an
 * available cookie, and that wins over the stored guest uid. The last branch turns the stored
 * values into a cookie header for the start page. The paths that open the game end in
 * presentGameScreen(), which copies the title's settings to the new screen before showing it.
 */
#include <array>
#include <utility>

#include "common/TavrineCommon.h"
#include "game/TavrineViewController.h"
#include "net/TavrineCookieManager.h"
#include "title/AppTopViewController.h"

namespace {

constexpr const char* kCookieHeader = "Cookie";

// A pair that would break the cookie header or be refused as a header value stays out of it.
bool fitsCookieHeader(const std::string& text) {
    // The explicit length 4 keeps the zero byte in the searched set; without it the text would end
    // before that byte.
    return text.find_first_of(std::string(";\r\n\0", 4)) == std::string::npos;
}

}  // namespace

AppTopViewController::StoredSessionValues AppTopViewController::readStoredSessionValues() {
    const TavrineCookieManager& cookies = TavrineCookieManager::sharedManager();
    StoredSessionValues values;
    values.sessionId = cookies.getSessionId();
    values.guestUid = cookies.getGuestUid();
    values.authKey = cookies.getAuthKey();
    values.phpsessId = cookies.getPhpsessId();
    values.callbackUrl = cookies.getcallBackUrl();
    values.vsid = cookies.getVsid();
    return values;
}

StringDictionary AppTopViewController::prepareCookieDict(const StoredSessionValues& values) {
    // The stored session goes out as the cookies the platform set, so its start page knows the player
    // without a cookie of the shared storage.
    const std::array<std::pair<const char*, const std::optional<std::string>*>, 6> pairs{{
        {"TVX_LOGIN_SESSION", &values.sessionId},
        {"CakeCookie[guest_uid]", &values.guestUid},
        {"CakeCookie[AUTH_KEY]", &values.authKey},
        {"PHPSESSID", &values.phpsessId},
        {"e_callback_url", &values.callbackUrl},
        {"e_vsid", &values.vsid},
    }};
    std::string header;
    for (const auto& [name, value] : pairs) {
        // Absent and unfit values are skipped one by one, so the rest still go out: a session id
        // "a", no guest uid and an AUTH_KEY "b;c" give just "TVX_LOGIN_SESSION=a".
        if (!value->has_value() || !fitsCookieHeader(**value))
            continue;
        if (!header.empty())
            header += "; ";
        header += std::string(name) + "=" + **value;
    }
    // Without a usable value there is no header at all, rather than a Cookie header with no
    // content.
    if (header.empty())
        return {};
    return {{kCookieHeader, header}};
}

void AppTopViewController::startApplicationBranch() {
    // The notes have gone; from here on the screen leads on by itself.
    endFlow();
    const StoredSessionValues stored = readStoredSessionValues();
    if (transfer()) {
        startAppTopImageVisibleAnimation();
    } else if (TavrineCookieManager::sharedManager().isTavrineCookieAvailable()) {
        TavrineCommon::postRequestPopup(tvxPfUrl(), appId());
        presentGameScreen(TavrineViewController::LoadOptionStartPage);
    } else if (stored.guestUid == std::string()) {
        // This branch needs a uid that is present and empty; an absent optional compares unequal
        // to the empty text and goes on to the branch below.
        settingMoviePlayer();
    } else {
        const StringDictionary cookieDict = prepareCookieDict(stored);
        TavrineCommon::postRequestPopup(tvxPfUrl(), appId());
        presentGameScreen(TavrineViewController::LoadOptionStartPageWithHeaders, cookieDict);
    }
}

void AppTopViewController::presentGameScreen(int loadOption,
                                             const std::optional<StringDictionary>& cookieDict) {
    auto game = std::make_unique<TavrineViewController>();
    game->setLoadOption(loadOption);
    // The cookies count just for the option with headers. An empty dictionary is still a given
    // one, so it is passed on too.
    if (loadOption == TavrineViewController::LoadOptionStartPageWithHeaders && cookieDict)
        game->setCookieDict(*cookieDict);
    game->setAppId(appId());
    game->setTvxPfUrl(tvxPfUrl());
    game->setSiteUrl(siteUrl());
    game->setTransfer(transfer());
    game->setBgmPlaying(bgmPlaying());
    endFlow();
    presentViewController(std::move(game), false);
}
