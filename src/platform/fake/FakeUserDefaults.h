#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/UserDefaults.h"

namespace platform::fake {

// User defaults in memory. Registered defaults answer look-ups but are never among the stored values.
class FakeUserDefaults : public UserDefaults {
  public:
    std::optional<Value> objectForKey(const std::string& key) const override;
    void setObject(const std::string& key, const Value& value) override { stored_[key] = value; }
    void removeObjectForKey(const std::string& key) override { stored_.erase(key); }
    void registerDefaults(const std::map<std::string, Value>& defaults) override;
    // Counts the call; fails while setSynchronizeFails(true) holds.
    bool synchronize() override;

    // The stored keys, sorted; registered defaults are not among them.
    std::vector<std::string> storedKeys() const;
    // The stored value alone, without the registered default.
    std::optional<Value> storedValue(const std::string& key) const;
    std::optional<Value> registeredDefault(const std::string& key) const;
    std::size_t synchronizeCount() const { return synchronizeCount_; }
    void setSynchronizeFails(bool fails) { synchronizeFails_ = fails; }

  private:
    std::map<std::string, Value> stored_;
    std::map<std::string, Value> registered_;
    std::size_t synchronizeCount_ = 0;
    bool synchronizeFails_ = false;
};

}  // namespace platform::fake
