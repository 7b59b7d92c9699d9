#pragma once

#include <optional>
#include <string>
#include <vector>

// The JSON texts of the purchase requests: one object of members in a fixed order. Every value is written
// as a JSON string with the characters JSON needs escaped (quotes, backslashes, control characters), so a
// well-formed id stays byte for byte what it was; an absent value is the platform's "(null)"
// (platform::Text::kAbsentObject).
class PurchaseJson {
  public:
    struct Member {
        std::string key;
        std::optional<std::string> value;
        // The value is a JSON text of its own and goes in as it stands.
        bool raw = false;
    };

    static std::string object(const std::vector<Member>& members);
    // The text as the content of a JSON string, without the quotes.
    static std::string escaped(const std::string& text);
};
