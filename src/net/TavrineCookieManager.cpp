/*
 * Copies selected cookies from the shared storage into a user record and reads them back later.
 * parseCookieData gathers the cookies by name, adds the callback page and calls saveCookieData
 * only when no row exists; completeInterruptedStart takes the same path from the cookies alone.
 * The availability checks and getVsidFromCookie ask the live cookie storage, while the other
 * getters read the first row of the record, so the two sources can differ after later starts.
 */
#include "net/TavrineCookieManager.h"

#include <memory>
#include <utility>
#include <vector>

#include "net/CoreDataManager.h"
#include "net/UserRecordNames.h"
#include "platform/CookieStorage.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"

namespace {

constexpr const char* kModel = UserRecordNames::kModel;
constexpr const char* kEntity = UserRecordNames::kEntity;
constexpr const char* kCallbackKey = UserRecordNames::kCallbackUrl;

// Which entries of a cookie collection the user record keeps. "vsid" is kept by the game screen instead,
// whenever it changes.
constexpr std::pair<const char*, const char*> kStoredCookies[] = {
    {"TVX_LOGIN_SESSION", "e_tvx_login_session"},
    {"CakeCookie[AUTH_KEY]", "e_auth_key"},
    {"CakeCookie[guest_uid]", "e_guest_uid"},
    {"PHPSESSID", "e_php_session"},
    {kCallbackKey, kCallbackKey},
};

constinit platform::ProgramSlot<TavrineCookieManager> sharedManagerSlot;

std::vector<platform::Cookie> storedCookies() {
    return platform::current().cookieStorage->cookies();
}

std::optional<platform::Cookie> firstCookieNamed(const std::string& name) {
    return platform::current().cookieStorage->firstCookieNamed(name);
}

CoreDataManager& userRecordStore() {
    return CoreDataManager::getInstance(kModel);
}

// An absent query result counts as no row, just as an empty one does, so parseCookieData then
// tries to create the row.
bool userRecordExists() {
    const auto rows = userRecordStore().selectWhere(kEntity, std::nullopt);
    return rows && !rows->empty();
}

}  // namespace

TavrineCookieManager& TavrineCookieManager::sharedManager() {
    return sharedManagerSlot.get(
        [] { return std::unique_ptr<TavrineCookieManager>(new TavrineCookieManager()); });
}

bool TavrineCookieManager::isTavrineCookieAvailable() const {
    return firstCookieNamed("CakeCookie[guest_uid]").has_value();
}

bool TavrineCookieManager::isVsidAvailable() const {
    return firstCookieNamed("vsid").has_value();
}

std::string TavrineCookieManager::getVsidFromCookie() const {
    const auto cookie = firstCookieNamed("vsid");
    return cookie ? cookie->value : std::string();
}

void TavrineCookieManager::parseCookieData(const std::string& callbackUrl) {
    StringDictionary cookies;
    // Cookies that share a name but differ in domain or path collapse into one entry; the last in
    // storage order wins.
    for (const auto& cookie : storedCookies())
        cookies[cookie.name] = cookie.value;
    // An empty page adds no entry, so the attribute is left unset and getcallBackUrl gives none
    // for that row, not "".
    if (!callbackUrl.empty())
        cookies[kCallbackKey] = callbackUrl;
    // The row keeps the session of the start that created it; later starts change nothing.
    if (!userRecordExists())
        saveCookieData(cookies);
}

bool TavrineCookieManager::completeInterruptedStart() {
    if (!isTavrineCookieAvailable() || userRecordExists())
        return false;
    parseCookieData("");
    // The store is asked again because saveCookieData reports nothing and returns quietly when no
    // entity could be made.
    return userRecordExists();
}

// Adds a new row on every call. The check in parseCookieData is what keeps the record at one row,
// so call this directly only when there is none.
void TavrineCookieManager::saveCookieData(const StringDictionary& cookies) {
    auto& store = userRecordStore();
    auto record = store.newEntity(kEntity);
    if (!record)
        return;
    // The loop goes over the table, not the cookies: unlisted cookies are ignored, and a listed
    // one that is missing leaves its attribute unset.
    for (const auto& [key, attribute] : kStoredCookies)
        if (auto entry = cookies.find(key); entry != cookies.end())
            record->setValueForKey(entry->second, attribute);
    store.save();
}

std::optional<std::string> TavrineCookieManager::storedValue(const std::string& attribute) const {
    const auto rows = userRecordStore().selectWhere(kEntity, std::nullopt);
    if (!rows || rows->empty())
        return std::string();
    return rows->front()->valueForKey(attribute);
}

std::optional<std::string> TavrineCookieManager::getGuestUid() const {
    return storedValue("e_guest_uid");
}

std::optional<std::string> TavrineCookieManager::getSessionId() const {
    return storedValue("e_tvx_login_session");
}

std::optional<std::string> TavrineCookieManager::getAuthKey() const {
    return storedValue("e_auth_key");
}

std::optional<std::string> TavrineCookieManager::getPhpsessId() const {
    return storedValue("e_php_session");
}

std::optional<std::string> TavrineCookieManager::getcallBackUrl() const {
    return storedValue("e_callback_url");
}

// Reads the record, not the cookie. saveCookieData never fills this attribute, so a new row gives
// none until another class writes it.
std::optional<std::string> TavrineCookieManager::getVsid() const {
    return storedValue(UserRecordNames::kVsid);
}
