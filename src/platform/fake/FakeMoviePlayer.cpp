/*
 * Writes each command into the shared record, first its name in the call log and then the new
 * state. pause and stop leave the same state and differ only in the logged name.
 */
#include "platform/fake/FakeMoviePlayer.h"

namespace platform::fake {

FakeMoviePlayer::~FakeMoviePlayer() {
    record_->alive = false;
    record_->playing = false;
    // Releases whatever the handler captured, since the record may live on long after the player.
    record_->finished = nullptr;
}

void FakeMoviePlayer::play() {
    log("play");
    record_->playing = true;
}

void FakeMoviePlayer::pause() {
    log("pause");
    record_->playing = false;
}

void FakeMoviePlayer::stop() {
    log("stop");
    record_->playing = false;
}

void FakeMoviePlayer::setFrame(const ui::Rect& frame) {
    log("setFrame");
    record_->frame = frame;
}

void FakeMoviePlayer::setControlStyle(ControlStyle style) {
    log("setControlStyle");
    record_->controlStyle = style;
}

void FakeMoviePlayer::setScalingMode(ScalingMode mode) {
    log("setScalingMode");
    record_->scalingMode = mode;
}

void FakeMoviePlayer::setFinishedHandler(std::function<void(FinishReason reason)> finished) {
    // Setting the handler adds no entry to the call log.
    record_->finished = std::move(finished);
}

}  // namespace platform::fake
