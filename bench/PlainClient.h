#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The least a client of the two servers can do for the app's start-up: send the same requests, one after
// the other, on one libsoup session with a cookie jar, and read every answer in full. It is the yardstick
// of the start-up benchmark.
class PlainClient {
  public:
    PlainClient(std::string platformUrl, std::string siteUrl);

    // Sends the requests of an operator-server log (server, method, path, body, User-Agent) in order;
    // false when one of them got no answer.
    bool replay(const std::vector<nlohmann::json>& requests) const;

  private:
    std::string baseFor(const std::string& server) const;

    std::string platformOrigin_;
    std::string siteOrigin_;
};
