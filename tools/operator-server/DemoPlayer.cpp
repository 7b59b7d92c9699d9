/*
 * Turns a device key into a player id and carries that id through cookies. guestUidFor() puts a
 * prefix before the id, sessionCookies() sends the result out beside random tokens, and snsIdOf()
 * takes the id back out of a later request. The cookies are all formatted by cookie(), so they
 * share one path and lifetime.
 */
#include "DemoPlayer.h"

#include <algorithm>
#include <cstdint>

#include <glib.h>

namespace {

const char* const kGuestPrefix = "gu";
// These must match the names in sessionCookies(), or a restored session would lose a cookie.
const char* const kSessionNames[] = {"TVX_LOGIN_SESSION", "CakeCookie[AUTH_KEY]", "CakeCookie[guest_uid]",
                                     "PHPSESSID"};

}  // namespace

std::string DemoPlayer::snsIdForDevice(const std::string& deviceKey) {
    // FNV-1a keeps the id stable for a device without storing anything.
    std::uint64_t hash = 14695981039346656037ull;
    // The unsigned type matters: a negative char would be sign-extended and change the upper bits
    // of the hash. The product wraps at 64 bits, as FNV-1a expects.
    for (unsigned char c : deviceKey)
        hash = (hash ^ c) * 1099511628211ull;
    // The result lies between 10000000 and 99999999, which isSnsId() accepts; a hash of 90000005
    // gives "10000005". Two devices can share an id.
    return std::to_string(10000000 + hash % 90000000);
}

std::string DemoPlayer::guestUidFor(const std::string& snsId) {
    return kGuestPrefix + snsId;
}

bool DemoPlayer::isSnsId(const std::string& text) {
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return g_ascii_isdigit(c); });
}

std::string DemoPlayer::snsIdOf(const Request& request) {
    // "gu12345678" gives "12345678", while "gu" alone or "gu12x" gives "0".
    std::string uid = request.cookie("CakeCookie[guest_uid]");
    if (uid.rfind(kGuestPrefix, 0) != 0)
        return "0";
    std::string id = uid.substr(std::char_traits<char>::length(kGuestPrefix));
    return isSnsId(id) ? id : "0";
}

std::vector<std::string> DemoPlayer::sessionCookies(const std::string& snsId) {
    return {
        cookie("TVX_LOGIN_SESSION", randomHex(32)),
        cookie("CakeCookie[AUTH_KEY]", randomHex(40)),
        cookie("CakeCookie[guest_uid]", guestUidFor(snsId)),
        cookie("PHPSESSID", randomHex(26)),
    };
}

std::vector<std::string> DemoPlayer::restoredSessionCookies(const Request& request) {
    if (request.cookie("TVX_LOGIN_SESSION").empty())
        return {};
    std::vector<std::string> cookies;
    for (const char* name : kSessionNames) {
        std::string value = request.cookie(name);
        // Only plain token values go back into a Set-Cookie field, so a request cannot add attributes.
        bool plain = std::all_of(value.begin(), value.end(),
                                 [](unsigned char c) { return g_ascii_isalnum(c) || c == '-' || c == '_'; });
        // An unfit value drops only its own cookie; the others are still restored.
        if (!value.empty() && plain)
            cookies.push_back(cookie(name, value));
    }
    return cookies;
}

std::string DemoPlayer::vsidCookie() {
    return cookie("vsid", randomHex(32));
}

std::string DemoPlayer::cookie(const std::string& name, const std::string& value) {
    // A lasting cookie, since a cookie store that keeps only lasting cookies would drop a session one.
    return name + "=" + value + "; Path=/; Max-Age=31536000; HttpOnly";
}

std::string DemoPlayer::randomHex(std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += digits[g_random_int_range(0, 16)];
    return text;
}
