#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/RunLoop.h"

namespace platform {

// The file the tracking services record into in place of reaching their servers: one JSON object per
// line, appended. The lines carry device identifiers, so the file is private (0600 in a 0700 folder);
// they never carry the services' tokens or access codes.
class LinuxTrackingLog {
  public:
    static constexpr const char* kFileName = "tracking.jsonl";

    LinuxTrackingLog(RunLoop& loop, const std::string& preferencesDirectory);

    // Adds "time" (the loop's clock) to the object and appends it as one line; false when the file could
    // not be written, which the services ignore, as the real clients ignore their servers' answers.
    bool append(nlohmann::ordered_json line);
    const std::string& filePath() const { return path_; }

  private:
    // The file as this run first finds it ends inside a line (it was damaged, or cut short): the first line
    // of this run starts on a line of its own.
    bool endsInsideALine(int fd) const;

    RunLoop& loop_;
    std::string directory_;
    std::string path_;
    bool firstLine_ = true;
};

}  // namespace platform
