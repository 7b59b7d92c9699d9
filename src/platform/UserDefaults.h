#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

// Small persistent key-value state. Values are JSON values (strings, booleans, numbers, ...), the way
// the phone platform's property lists hold them. Registered defaults answer look-ups but are never stored.
class UserDefaults {
  public:
    using Value = nlohmann::ordered_json;

    virtual ~UserDefaults() = default;

    // The stored value, else the registered default, else none.
    virtual std::optional<Value> objectForKey(const std::string& key) const = 0;
    virtual void setObject(const std::string& key, const Value& value) = 0;
    virtual void removeObjectForKey(const std::string& key) = 0;
    // Registered defaults are kept for the run only; a later registration of a key replaces the earlier.
    virtual void registerDefaults(const std::map<std::string, Value>& defaults) = 0;
    // Writes the stored values to their file now, so that an end of the app, even a crash, loses none of
    // them; the flush of the file to the disk, which a crash of the system needs, may follow a moment
    // later and never blocks the caller. False when the write failed.
    virtual bool synchronize() = 0;

    // A string value as it is; a number as its decimal text; anything else gives none.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // A boolean as it is; a number is true when not 0; the strings "1", "YES", "true" (any case) are
    // true; anything else, or a missing key, is false.
    bool boolForKey(const std::string& key) const;
    void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }
    void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
};

}  // namespace platform
