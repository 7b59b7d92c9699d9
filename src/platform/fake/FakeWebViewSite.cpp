/*
 * Builds scripted answers and looks them up by exact address, falling back to the default page.
 */
#include "platform/fake/FakeWebViewSite.h"

#include <utility>

namespace platform::fake {

FakeWebPage FakeWebPage::failing(int code) {
    FakeWebPage page;
    page.statusCode = 0;
    page.errorCode = code;
    return page;
}

FakeWebPage FakeWebPage::redirect(std::string to, int statusCode) {
    FakeWebPage page;
    page.statusCode = statusCode;
    page.redirectTo = std::move(to);
    return page;
}

void FakeWebViewSite::setPage(const std::string& url, int statusCode, std::string body) {
    FakeWebPage page;
    page.statusCode = statusCode;
    page.body = std::move(body);
    pages_[url] = std::move(page);
}

// The reference points into the map or at the default page, so removing or replacing that page
// affects a caller that still holds it.
const FakeWebPage& FakeWebViewSite::pageFor(const std::string& url) const {
    const auto found = pages_.find(url);
    return found == pages_.end() ? defaultPage_ : found->second;
}

}  // namespace platform::fake
