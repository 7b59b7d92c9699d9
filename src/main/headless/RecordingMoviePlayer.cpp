/*
 * Forwards playback calls to the inner player and logs those that change its state, judged by
 * whether it was playing before the call. Ends are logged by a wrapper around the finished
 * handler.
 */
#include "main/headless/RecordingMoviePlayer.h"

#include <utility>

namespace headless {

RecordingMoviePlayer::RecordingMoviePlayer(std::unique_ptr<platform::MoviePlayer> inner, std::string name,
                                           std::shared_ptr<EventLog> log)
    : inner_(std::move(inner)), name_(std::move(name)), log_(std::move(log)) {}

void RecordingMoviePlayer::play() {
    const bool wasPlaying = inner_->isPlaying();
    inner_->play();
    // The inner play() returns no result, so a start is logged whenever the player was not playing
    // before, without checking that it now is.
    if (!wasPlaying)
        record("play");
}

void RecordingMoviePlayer::pause() {
    const bool wasPlaying = inner_->isPlaying();
    inner_->pause();
    if (wasPlaying)
        record("pause");
}

void RecordingMoviePlayer::stop() {
    const bool wasPlaying = inner_->isPlaying();
    inner_->stop();
    if (wasPlaying)
        record("stop");
}

void RecordingMoviePlayer::setFinishedHandler(std::function<void(FinishReason reason)> finished) {
    // Held weakly so that a handler stored in the inner player doesn't keep the log alive. The
    // entry is written before the caller's handler runs.
    std::weak_ptr<EventLog> weak = log_;
    inner_->setFinishedHandler([weak, name = name_, finished = std::move(finished)](FinishReason reason) {
        if (auto log = weak.lock())
            log->add("movie", {{"action", "finish"}, {"movie", name}, {"reason", static_cast<int>(reason)}});
        if (finished)
            finished(reason);
    });
}

// The frame is read after the action and logged as an array in the order x, y, width, height.
void RecordingMoviePlayer::record(const char* action) {
    const auto frame = inner_->frame();
    log_->add(
        "movie",
        {{"action", action}, {"movie", name_}, {"frame", {frame.x, frame.y, frame.width, frame.height}}});
}

}  // namespace headless
