/*
 * Collects entries in one JSON array, which take() hands over whole while leaving an empty array
 * behind.
 */
#include "main/headless/EventLog.h"

#include <utility>

namespace headless {

void EventLog::add(const std::string& type, nlohmann::json fields) {
    // Only an object can take the "type" key, which is set last and so replaces a field of that
    // name.
    if (!fields.is_object())
        fields = nlohmann::json::object();
    fields["type"] = type;
    entries_.push_back(std::move(fields));
}

std::string EventLog::fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

nlohmann::json EventLog::take() {
    return std::exchange(entries_, nlohmann::json::array());
}

}  // namespace headless
