/*
 * Models playback as a saved position and one loop timer. play() sets the timer for the rest of
 * the movie, pause() saves the position and cancels it, and when it fires the player goes back to
 * the start and reports why it finished.
 */
#include "platform/linux/HeadlessMoviePlayer.h"

#include <algorithm>
#include <utility>

#include "platform/linux/HeadlessMediaDuration.h"

namespace platform {

HeadlessMoviePlayer::HeadlessMoviePlayer(RunLoop& loop, ApplicationHost* host, std::string path)
    : loop_(loop), path_(std::move(path)), duration_(HeadlessMediaDuration::mp4Seconds(path_)) {
    if (duration_ && *duration_ <= 0)
        duration_.reset();
    if (host) {
        stateObservation_ = host->observeApplicationState([this](ApplicationState state) {
            if (state != ApplicationState::Active)
                pause();
        });
    }
}

void HeadlessMoviePlayer::play() {
    if (playing_)
        return;
    playing_ = true;
    since_ = loop_.now();
    if (!duration_) {
        // The error goes through the timer like a normal end, so pause() or stop() can still
        // cancel it.
        endTimer_ = TimerHandle(loop_, loop_.addTimer(0, [this] { finish(FinishReason::PlaybackError); }));
        return;
    }
    const double remaining = std::max(0.0, *duration_ - position_);
    endTimer_ =
        TimerHandle(loop_, loop_.addTimer(remaining, [this] { finish(FinishReason::PlaybackEnded); }));
}

void HeadlessMoviePlayer::pause() {
    if (!playing_)
        return;
    // Taken while playing_ is still set, since otherwise only the old position would come back.
    position_ = currentPlaybackTime();
    playing_ = false;
    endTimer_.cancel();
}

// Does not call the finished handler.
void HeadlessMoviePlayer::stop() {
    playing_ = false;
    position_ = 0;
    endTimer_.cancel();
}

double HeadlessMoviePlayer::currentPlaybackTime() const {
    if (!playing_ || !duration_)
        return position_;
    // A 60 second movie resumed at 20 and played for 50 more stays at 60.
    return std::min(*duration_, position_ + (loop_.now() - since_));
}

void HeadlessMoviePlayer::setFinishedHandler(std::function<void(FinishReason reason)> finished) {
    finished_ = std::move(finished);
}

void HeadlessMoviePlayer::finish(FinishReason reason) {
    playing_ = false;
    position_ = 0;
    endTimer_ = TimerHandle();
    // The owner may release the player inside the handler, so nothing of it is touched after the call.
    auto finished = finished_;
    if (finished)
        finished(reason);
}

}  // namespace platform
