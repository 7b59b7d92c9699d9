#pragma once

#include <optional>
#include <string>

namespace platform::fake {

// The few parts of an absolute URL that the fakes look at. Deliberately simple: the fakes only need to
// tell hosts and paths apart, not to handle every form a URL can take.
struct FakeUrl {
    std::string scheme;  // lower case
    std::string host;    // lower case, without port or user part
    std::string path;    // "/" when the URL has none; without query or fragment

    // None unless the text is "scheme://host..." with a non-empty host.
    static std::optional<FakeUrl> parse(const std::string& url);
    static std::string lowered(std::string text);
};

}  // namespace platform::fake
