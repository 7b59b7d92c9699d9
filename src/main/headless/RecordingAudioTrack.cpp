/*
 * Compares the inner track's state before and after a call to log only real changes, and logs the
 * end of playback through a wrapped handler. Entries are written after the inner call, so the
 * values in them are those the call left behind.
 */
#include "main/headless/RecordingAudioTrack.h"

#include <utility>

namespace headless {

RecordingAudioTrack::RecordingAudioTrack(std::unique_ptr<platform::AudioTrack> inner, std::string name,
                                         std::shared_ptr<EventLog> log)
    : inner_(std::move(inner)), name_(std::move(name)), log_(std::move(log)) {}

// Only a start counts: play() on a track that plays already changes nothing audible.
bool RecordingAudioTrack::play() {
    const bool wasPlaying = inner_->isPlaying();
    const bool playing = inner_->play();
    if (playing && !wasPlaying)
        record("play");
    return playing;
}

void RecordingAudioTrack::pause() {
    const bool wasPlaying = inner_->isPlaying();
    // The state has to be read before this call, which may change it; pausing a silent track
    // leaves no entry.
    inner_->pause();
    if (wasPlaying)
        record("pause");
}

void RecordingAudioTrack::stop() {
    const bool wasPlaying = inner_->isPlaying();
    inner_->stop();
    if (wasPlaying)
        record("stop");
}

void RecordingAudioTrack::setFinishedHandler(std::function<void(bool successfully)> finished) {
    // The handler holds the log weakly and copies the name, so it neither keeps the log alive nor
    // touches this object. An end is logged only if this method was called, though an empty
    // handler will do.
    std::weak_ptr<EventLog> weak = log_;
    inner_->setFinishedHandler([weak, name = name_, finished = std::move(finished)](bool successfully) {
        if (auto log = weak.lock())
            log->add("audio", {{"action", "finish"}, {"track", name}, {"successfully", successfully}});
        if (finished)
            finished(successfully);
    });
}

void RecordingAudioTrack::record(const char* action) {
    log_->add("audio", {{"action", action},
                        {"track", name_},
                        {"volume", inner_->volume()},
                        {"loops", inner_->numberOfLoops()},
                        {"currentTime", inner_->currentTime()}});
}

}  // namespace headless
