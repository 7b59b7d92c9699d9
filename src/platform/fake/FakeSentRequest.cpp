/*
 * Finds a request header by walking the list in order, so the first match wins.
 */
#include "platform/fake/FakeSentRequest.h"

#include <algorithm>
#include <cctype>

namespace platform::fake {

std::optional<std::string> FakeSentRequest::header(const std::string& name) const {
    auto same = [](const std::string& a, const std::string& b) {
        // Passing both ends compares lengths too, so a name that only begins like the other does
        // not match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) == std::tolower(y);
        });
    };
    for (const auto& [key, value] : request.headers)
        if (same(key, name))
            return value;
    return std::nullopt;
}

}  // namespace platform::fake
