/*
 * Reads the JSON values behind objectForKey as text or as a truth value. Both readings go through
 * that virtual look-up, so a registered default is converted exactly like a stored value.
 */
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    // An integer's JSON text is its plain digits, so 42 gives "42"; a boolean is not a number here
    // and ends as none.
    if (value->is_number_integer())
        return value->dump();
    if (value->is_number_float()) {
        // The shortest text that reads back as the same number, as the platform's description gives it.
        return Value(value->get<double>()).dump();
    }
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text = value->get<std::string>();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text == "1" || text == "yes" || text == "true";
    }
    return false;
}

}  // namespace platform
