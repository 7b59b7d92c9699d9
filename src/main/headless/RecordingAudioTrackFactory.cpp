/*
 * Wraps each track the inner factory makes, giving it the shared log and a name derived from its
 * path.
 */
#include "main/headless/RecordingAudioTrackFactory.h"

#include <utility>

#include "main/headless/RecordingAudioTrack.h"

namespace headless {

RecordingAudioTrackFactory::RecordingAudioTrackFactory(platform::AudioTrackFactory& inner,
                                                       std::shared_ptr<EventLog> log)
    : inner_(inner), log_(std::move(log)) {}

std::unique_ptr<platform::AudioTrack> RecordingAudioTrackFactory::makeTrack(const std::string& path) {
    auto track = inner_.makeTrack(path);
    // A track that could not be made stays null for the caller, since a wrapper around nothing
    // would fail on its first call.
    if (!track)
        return nullptr;
    return std::make_unique<RecordingAudioTrack>(std::move(track), EventLog::fileName(path), log_);
}

}  // namespace headless
