#pragma once

#include <optional>
#include <string>

namespace platform {

// Playing time of media files, read from their structure without decoding them, for the platforms that
// link no media framework.
class HeadlessMediaDuration {
  public:
    // MPEG audio layer III: the frames after an ID3v2 tag, added up; a leading Xing or Info frame holds
    // no sound and is not counted. None when no frame is found.
    static std::optional<double> mp3Seconds(const std::string& path);
    static std::optional<double> mp3SecondsOfBytes(const std::string& bytes);
    // MPEG-4: the duration and time scale of the movie header ("mvhd" inside "moov"). None when the
    // boxes are missing, cut short or give no usable duration.
    static std::optional<double> mp4Seconds(const std::string& path);
};

}  // namespace platform
