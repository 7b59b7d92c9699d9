#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Exchange.h"

// Writes one JSON line per request received, flushed at once so that a test reading the file sees every
// request that has been answered.
class RequestLog {
  public:
    // "-" logs to standard error; any other text names a file that is created afresh, readable by its
    // owner only, since the lines carry the session cookies of the requests.
    static std::unique_ptr<RequestLog> open(const std::string& target);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void write(const Request& request);
    static nlohmann::json lineFor(const Request& request);

  private:
    RequestLog(FILE* file, bool owned) : file_(file), owned_(owned) {}

    FILE* file_;
    bool owned_;
};
