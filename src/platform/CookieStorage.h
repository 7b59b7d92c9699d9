#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // host name, or ".example" for a domain cookie
    std::string path = "/";
    std::optional<double> expires;  // seconds since the epoch; none = session cookie
    bool secure = false;
    bool httpOnly = false;
};

// The one cookie store shared by the app's own requests and every web view. Its order is stable (the
// order in which cookies were first stored; replacing a cookie keeps its place), so "the first cookie of
// a name" means the same cookie every time.
class CookieStorage {
  public:
    enum class AcceptPolicy { Always, Never, OnlyFromMainDocumentDomain };

    virtual ~CookieStorage() = default;
    virtual std::vector<Cookie> cookies() const = 0;
    virtual std::vector<Cookie> cookiesForUrl(const std::string& url) const = 0;
    // The first cookie of the name in the storage's order, found without copying the others; none when
    // the storage holds none of that name.
    virtual std::optional<Cookie> firstCookieNamed(const std::string& name) const = 0;
    // Adds or replaces the cookie of the same name, domain and path.
    virtual void setCookie(const Cookie& cookie) = 0;
    // Removes the cookie of the same name, domain and path.
    virtual void deleteCookie(const Cookie& cookie) = 0;
    virtual void deleteAllCookies() = 0;
    virtual void setAcceptPolicy(AcceptPolicy policy) = 0;
    virtual AcceptPolicy acceptPolicy() const = 0;
};

}  // namespace platform
