/*
 * Both URL calls get their answer from one lookup of the scheme in schemes_, but each is recorded
 * in its own list.
 */
#include "platform/fake/FakeApplicationHost.h"

#include <algorithm>
#include <cctype>

namespace platform::fake {

namespace {
std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
}  // namespace

FakeApplicationHost::FakeApplicationHost(RunLoop& loop, NotificationCenter& notifications)
    : ApplicationHost(loop, notifications) {}

bool FakeApplicationHost::isOpenable(const std::string& url) const {
    const auto scheme = schemeOf(url);
    return scheme && schemes_.count(*scheme) != 0;
}

bool FakeApplicationHost::canOpenURL(const std::string& url) {
    queries_.push_back(url);
    return isOpenable(url);
}

bool FakeApplicationHost::openURL(const std::string& url) {
    // Asks isOpenable rather than canOpenURL, so opening an address adds no entry to queries_.
    const bool opened = isOpenable(url);
    opened_.push_back({url, opened});
    return opened;
}

void FakeApplicationHost::addOpenableScheme(const std::string& scheme) {
    // Stored in lower case, so adding "HTTP" leaves the set unchanged while it holds "http".
    schemes_.insert(lowered(scheme));
}

void FakeApplicationHost::removeOpenableScheme(const std::string& scheme) {
    schemes_.erase(lowered(scheme));
}

}  // namespace platform::fake
