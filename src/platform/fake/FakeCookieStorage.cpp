/*
 * Holds cookies in one list and filters it on reading: an expired cookie is skipped but stays in
 * the list until it is replaced or deleted. Name, path and domain, the last without regard to
 * case, identify a cookie both for replacing and for deleting. Expiry is judged against the clock
 * anew at each call.
 */
#include "platform/fake/FakeCookieStorage.h"

#include <algorithm>

#include "platform/fake/FakeUrl.h"

namespace platform::fake {

namespace {

bool sameCookie(const Cookie& a, const Cookie& b) {
    return a.name == b.name && FakeUrl::lowered(a.domain) == FakeUrl::lowered(b.domain) && a.path == b.path;
}

bool domainMatches(const std::string& cookieDomain, const std::string& host) {
    const std::string domain = FakeUrl::lowered(cookieDomain);
    if (domain.empty())
        return false;
    if (domain.front() != '.')
        return domain == host;
    const std::string bare = domain.substr(1);
    // For ".example.com", the host "example.com" equals the bare form and "a.example.com" has the
    // right ending; "myexample.com" fails, because the dot is part of the compared ending.
    return host == bare || (host.size() > domain.size() && host.ends_with(domain));
}

}  // namespace

bool FakeCookieStorage::expired(const Cookie& cookie) const {
    // An expiry equal to the current time counts as passed. Without a clock, or without an expiry,
    // a cookie doesn't expire.
    return clock_ && cookie.expires && *cookie.expires <= clock_();
}

std::vector<Cookie> FakeCookieStorage::cookies() const {
    std::vector<Cookie> live;
    for (const auto& cookie : cookies_)
        if (!expired(cookie))
            live.push_back(cookie);
    return live;
}

std::vector<Cookie> FakeCookieStorage::cookiesForUrl(const std::string& url) const {
    std::vector<Cookie> found;
    auto parsed = FakeUrl::parse(url);
    if (!parsed)
        return found;
    for (const auto& cookie : cookies_) {
        if (expired(cookie) || (cookie.secure && parsed->scheme != "https"))
            continue;
        if (domainMatches(cookie.domain, parsed->host) && parsed->path.starts_with(cookie.path))
            found.push_back(cookie);
    }
    return found;
}

std::optional<Cookie> FakeCookieStorage::firstCookieNamed(const std::string& name) const {
    for (const auto& cookie : cookies_)
        if (cookie.name == name && !expired(cookie))
            return cookie;
    return std::nullopt;
}

void FakeCookieStorage::setCookie(const Cookie& cookie) {
    // Checked before the expiry, so under Never even an expired cookie deletes nothing.
    if (policy_ == AcceptPolicy::Never)
        return;
    auto it = std::find_if(cookies_.begin(), cookies_.end(),
                           [&](const Cookie& c) { return sameCookie(c, cookie); });
    if (expired(cookie)) {
        if (it != cookies_.end())
            cookies_.erase(it);
        return;
    }
    if (it != cookies_.end())
        *it = cookie;
    else
        cookies_.push_back(cookie);
}

void FakeCookieStorage::deleteCookie(const Cookie& cookie) {
    std::erase_if(cookies_, [&](const Cookie& c) { return sameCookie(c, cookie); });
}

}  // namespace platform::fake
