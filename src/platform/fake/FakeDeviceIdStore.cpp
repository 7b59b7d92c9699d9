/*
 * Notes the count, domain and key of a request before choosing the answer, so failed lookups are
 * recorded too.
 */
#include "platform/fake/FakeDeviceIdStore.h"

namespace platform::fake {

std::optional<std::string> FakeDeviceIdStore::identifierFor(const std::string& domain,
                                                            const std::string& key) {
    ++calls_;
    lastDomain_ = domain;
    lastKey_ = key;
    if (failing_)
        return std::nullopt;
    return identifier_;
}

}  // namespace platform::fake
