/*
 * Gives a track for a readable, non-empty regular file and null for other paths, before its length
 * is measured.
 */
#include "platform/linux/HeadlessAudioTrackFactory.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/linux/HeadlessAudioTrack.h"
#include "platform/linux/HeadlessMediaDuration.h"

namespace platform {

std::unique_ptr<AudioTrack> HeadlessAudioTrackFactory::makeTrack(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || !std::ifstream(path, std::ios::binary))
        return nullptr;
    auto seconds = HeadlessMediaDuration::mp3Seconds(path);
    // The fallback also covers a length of 0, because the track divides by its length in fmod and
    // needs it above 0.
    const double duration = seconds && *seconds > 0 ? *seconds : kUnknownDuration;
    return std::make_unique<HeadlessAudioTrack>(loop_, path, duration);
}

}  // namespace platform
