#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/CookieStorage.h"

namespace platform::fake {

// The shared cookie storage, in memory. Cookies keep the order in which they were first stored.
// With a clock, a cookie whose expiry has passed is gone, and storing an expired cookie deletes the
// stored one, as the phone platform does.
class FakeCookieStorage : public CookieStorage {
  public:
    explicit FakeCookieStorage(std::function<double()> clock = {}) : clock_(std::move(clock)) {}

    std::vector<Cookie> cookies() const override;
    // Cookies whose domain matches the URL's host (a ".example" domain also matches its sub-hosts) and
    // whose path is a prefix of the URL's path; secure cookies only for https.
    std::vector<Cookie> cookiesForUrl(const std::string& url) const override;
    std::optional<Cookie> firstCookieNamed(const std::string& name) const override;
    // Ignored while the accept policy is Never.
    void setCookie(const Cookie& cookie) override;
    void deleteCookie(const Cookie& cookie) override;
    void deleteAllCookies() override { cookies_.clear(); }
    void setAcceptPolicy(AcceptPolicy policy) override { policy_ = policy; }
    AcceptPolicy acceptPolicy() const override { return policy_; }

  private:
    bool expired(const Cookie& cookie) const;

    std::vector<Cookie> cookies_;
    AcceptPolicy policy_ = AcceptPolicy::Always;
    std::function<double()> clock_;
};

}  // namespace platform::fake
