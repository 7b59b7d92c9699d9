/*
 * Keeps stored values and registered defaults in two maps and looks a key up in the stored one
 * first. Removing a stored value therefore uncovers the registered default again.
 */
#include "platform/fake/FakeUserDefaults.h"

namespace platform::fake {

namespace {
std::optional<UserDefaults::Value> lookUp(const std::map<std::string, UserDefaults::Value>& values,
                                          const std::string& key) {
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}
}  // namespace

std::optional<UserDefaults::Value> FakeUserDefaults::objectForKey(const std::string& key) const {
    if (auto value = lookUp(stored_, key))
        return value;
    return lookUp(registered_, key);
}

// Merges key by key: a key registered again takes the new value, while keys not mentioned stay
// registered.
void FakeUserDefaults::registerDefaults(const std::map<std::string, Value>& defaults) {
    for (const auto& [key, value] : defaults)
        registered_[key] = value;
}

bool FakeUserDefaults::synchronize() {
    // A failing call is counted too, and the values stay as they are either way.
    ++synchronizeCount_;
    return !synchronizeFails_;
}

std::vector<std::string> FakeUserDefaults::storedKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : stored_)
        keys.push_back(entry.first);
    return keys;
}

std::optional<UserDefaults::Value> FakeUserDefaults::storedValue(const std::string& key) const {
    return lookUp(stored_, key);
}

std::optional<UserDefaults::Value> FakeUserDefaults::registeredDefault(const std::string& key) const {
    return lookUp(registered_, key);
}

}  // namespace platform::fake
