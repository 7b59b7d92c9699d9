#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

// Reads JSON text into an ordered_json, keeping each object's members in the order of the text as
// ordered_json::parse does, but in time linear in the number of members: ordered_json's own parser looks
// every new key up among the keys before it. As with that parser, a key given twice keeps its first place
// and takes the last value.
class OrderedJsonReader {
  public:
    // None when the text is not JSON.
    static std::optional<nlohmann::ordered_json> read(const std::string& text);
};

}  // namespace platform
