#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::fake {

// What the scripted site answers for one address.
struct FakeWebPage {
    int statusCode = 200;
    std::string body;
    // Set: the load fails with this NSURLErrorDomain code instead of showing a page.
    std::optional<int> errorCode;
    // Not empty: the answer sends the web view on to this absolute address.
    std::string redirectTo;

    static FakeWebPage failing(int code);
    static FakeWebPage redirect(std::string to, int statusCode = 302);
};

// The pages that the fake web views of one factory see, by exact address. An address without a page of
// its own gets the default page, an empty page with status 200 unless the test sets another.
class FakeWebViewSite {
  public:
    void setPage(const std::string& url, FakeWebPage page) { pages_[url] = std::move(page); }
    void setPage(const std::string& url, int statusCode, std::string body);
    void removePage(const std::string& url) { pages_.erase(url); }
    void setDefaultPage(FakeWebPage page) { defaultPage_ = std::move(page); }
    const FakeWebPage& pageFor(const std::string& url) const;

  private:
    std::map<std::string, FakeWebPage> pages_;
    FakeWebPage defaultPage_;
};

}  // namespace platform::fake
