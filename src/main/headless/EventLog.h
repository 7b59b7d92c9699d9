#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace headless {

// What the system asked of the platform since the driver's last "events" command, oldest first. Each
// entry is a JSON object whose "type" names the kind of request.
class EventLog {
  public:
    void add(const std::string& type, nlohmann::json fields = nlohmann::json::object());
    // The entries so far; the log starts afresh.
    nlohmann::json take();
    std::size_t size() const { return entries_.size(); }

    // The log names files by their last path segment: the folder they lie in says nothing about the system.
    static std::string fileName(const std::string& path);

  private:
    nlohmann::json entries_ = nlohmann::json::array();
};

}  // namespace headless
