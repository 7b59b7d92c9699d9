#pragma once

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Files.h"
#include "platform/linux/LinuxRunLoop.h"
#include "support/TempFolder.h"

namespace desktoptest {

// A folder with a short tone and a file that is no sound, removed when it goes. GStreamer plays into
// fake sinks unless the run names others.
class MediaFiles {
  public:
    static constexpr double kToneSeconds = 0.25;

    MediaFiles() {
        g_setenv("QUARLO_AUDIO_SINK", "fakesink", FALSE);
        g_setenv("QUARLO_VIDEO_SINK", "fakesink", FALSE);
        platform::Files::writeAtomically(tone(), toneWav(), 0600);
        platform::Files::writeAtomically(broken(), "this is not a sound or a movie", 0600);
    }
    MediaFiles(const MediaFiles&) = delete;
    MediaFiles& operator=(const MediaFiles&) = delete;

    std::string tone() const { return folder_ / "tone.wav"; }
    std::string broken() const { return folder_ / "broken.mp4"; }
    std::string missing() const { return folder_ / "missing.mp3"; }

  private:
    // 16-bit mono PCM at 8 kHz: a 440 Hz tone at half scale.
    static std::string toneWav() {
        const std::uint32_t rate = 8000;
        const auto samples = static_cast<std::uint32_t>(rate * kToneSeconds);
        std::string data;
        for (std::uint32_t i = 0; i < samples; ++i) {
            const auto value = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440 * i / rate));
            data.push_back(static_cast<char>(value & 0xff));
            data.push_back(static_cast<char>((value >> 8) & 0xff));
        }
        const auto le32 = [](std::uint32_t v) {
            return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        };
        const auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
        return "RIFF" + le32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + le32(16) + le16(1) +
               le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" +
               le32(static_cast<std::uint32_t>(data.size())) + data;
    }

    testsupport::TempFolder folder_;
};

}  // namespace desktoptest
