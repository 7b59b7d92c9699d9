#pragma once

#include <optional>
#include <string>

#include "common/StringDictionary.h"

// Reads the platform's session cookies by name and keeps them, with the callback page, in the user record
// of the first successful game start, recovery or transfer.
//
// The getters of stored values give "" when the user record has no row, the stored text when the
// attribute is set, and none when the row exists but the attribute was never set. Callers compare with
// "", so none counts as a stored value.
class TavrineCookieManager {
  public:
    static TavrineCookieManager& sharedManager();

    TavrineCookieManager(const TavrineCookieManager&) = delete;
    TavrineCookieManager& operator=(const TavrineCookieManager&) = delete;

    bool isTavrineCookieAvailable() const;
    bool isVsidAvailable() const;
    // The value of the first "vsid" cookie in the storage's order; "" when there is none.
    std::string getVsidFromCookie() const;

    // Stores the cookies and the callback page in a new user record, unless a row exists already.
    void parseCookieData(const std::string& callbackUrl);
    void saveCookieData(const StringDictionary& cookies);
    // Completes a start that ended between keeping its answer's cookies and saving the user record (the
    // app was killed in between): when there is no row but the storage holds the guest cookie, the row is
    // made from the cookies, as parseCookieData makes it, without the callback page the answer named.
    // Nothing changes otherwise. True when a row was made.
    bool completeInterruptedStart();

    std::optional<std::string> getGuestUid() const;
    std::optional<std::string> getSessionId() const;
    std::optional<std::string> getAuthKey() const;
    std::optional<std::string> getPhpsessId() const;
    std::optional<std::string> getcallBackUrl() const;
    std::optional<std::string> getVsid() const;

  private:
    TavrineCookieManager() = default;
    std::optional<std::string> storedValue(const std::string& attribute) const;
};
