/*
 * Hands out tracks that share a record with the factory, so lookups and a simulated end of
 * playback work on the record and don't need the track itself.
 */
#include "platform/fake/FakeAudioTrackFactory.h"

namespace platform::fake {

std::unique_ptr<AudioTrack> FakeAudioTrackFactory::makeTrack(const std::string& path) {
    if (path.empty() || refused_.count(path) != 0) {
        ++refusedCount_;
        return nullptr;
    }
    auto record = std::make_shared<FakeAudioTrack::Record>();
    record->path = path;
    // Read once at creation, so a later setDuration changes new tracks only.
    record->duration = duration_;
    records_.push_back(record);
    return std::make_unique<FakeAudioTrack>(record);
}

std::shared_ptr<FakeAudioTrack::Record> FakeAudioTrackFactory::lastRecordFor(const std::string& path) const {
    for (auto it = records_.rbegin(); it != records_.rend(); ++it)
        if ((*it)->path == path)
            return *it;
    return nullptr;
}

bool FakeAudioTrackFactory::finishPlaying(FakeAudioTrack::Record& record) {
    if (!record.alive || !record.playing)
        return false;
    // Settled before the handler runs: a handler that asks the track finds it stopped at 0, and
    // one that plays it again isn't overruled.
    record.playing = false;
    record.currentTime = 0;
    // The handler may release the track, which clears the record's handler: call a copy.
    auto finished = record.finished;
    if (finished)
        finished(true);
    return true;
}

}  // namespace platform::fake
