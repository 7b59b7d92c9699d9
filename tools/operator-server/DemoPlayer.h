#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Exchange.h"

// The demo's players. The server keeps no accounts: a player's id follows from the device identifier the
// app sends, and the session cookies carry that id back, so answers stay the same across server restarts.
class DemoPlayer {
  public:
    static std::string snsIdForDevice(const std::string& deviceKey);
    static std::string guestUidFor(const std::string& snsId);
    // The player's id from the guest cookie of a request, or "0" for a request without one.
    static std::string snsIdOf(const Request& request);
    static bool isSnsId(const std::string& text);

    // The four platform session cookies of a newly started, recovered or transferred session.
    static std::vector<std::string> sessionCookies(const std::string& snsId);
    // The same cookies set again with the values the request carried as cookies (the start page request
    // made from the app's stored session), so that they last in the player's cookie store; nothing when
    // the request carried no session.
    static std::vector<std::string> restoredSessionCookies(const Request& request);
    static std::string vsidCookie();

  private:
    static std::string cookie(const std::string& name, const std::string& value);
    static std::string randomHex(std::size_t length);
};
