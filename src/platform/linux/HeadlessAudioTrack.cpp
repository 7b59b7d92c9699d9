/*
 * Keeps a silent track's position as saved seconds plus the loop time since the last start, with
 * one loop timer standing for the end of the last pass. Calls that change the position, the loop
 * count or the playing state go through rearm() or hold(), so the timer matches the new state.
 */
#include "platform/linux/HeadlessAudioTrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

HeadlessAudioTrack::HeadlessAudioTrack(RunLoop& loop, std::string path, double seconds)
    : loop_(loop), path_(std::move(path)), duration_(seconds) {}

bool HeadlessAudioTrack::prepareToPlay() {
    prepared_ = true;
    return true;
}

bool HeadlessAudioTrack::play() {
    if (playing_)
        return true;
    prepared_ = true;
    playing_ = true;
    since_ = loop_.now();
    rearm();
    return true;
}

void HeadlessAudioTrack::pause() {
    hold();
}

// Keeps the position, so a later play() goes on from it.
void HeadlessAudioTrack::stop() {
    hold();
    prepared_ = false;
}

double HeadlessAudioTrack::elapsed() const {
    // A wall clock set back while playing must not give a position before the start.
    return playing_ ? played_ + std::max(0.0, loop_.now() - since_) : played_;
}

double HeadlessAudioTrack::currentTime() const {
    // With a length of 10, 23 seconds played give position 3.
    return std::fmod(elapsed(), duration_);
}

void HeadlessAudioTrack::setCurrentTime(double seconds) {
    // Passes already played are forgotten here, so the loop count starts again from this position.
    played_ = std::clamp(seconds, 0.0, duration_);
    since_ = loop_.now();
    rearm();
}

void HeadlessAudioTrack::setNumberOfLoops(int loops) {
    loops_ = loops;
    rearm();
}

void HeadlessAudioTrack::setFinishedHandler(std::function<void(bool successfully)> finished) {
    finished_ = std::move(finished);
}

void HeadlessAudioTrack::hold() {
    // Must come before playing_ is cleared, or elapsed() would leave out the running stretch.
    played_ = elapsed();
    playing_ = false;
    endTimer_.cancel();
}

void HeadlessAudioTrack::rearm() {
    endTimer_.cancel();
    // A negative loop count repeats without end and so needs no timer.
    if (!playing_ || loops_ < 0)
        return;
    // With length 10, 2 loops and 12 seconds played, the total is 30 and the timer gets 18.
    const double total = duration_ * (static_cast<double>(loops_) + 1);
    const double remaining = std::max(0.0, total - elapsed());
    endTimer_ = TimerHandle(loop_, loop_.addTimer(remaining, [this] { finish(); }));
}

void HeadlessAudioTrack::finish() {
    playing_ = false;
    played_ = 0;
    endTimer_ = TimerHandle();
    // The owner may release the track inside the handler, so nothing of it is touched after the call.
    auto finished = finished_;
    if (finished)
        finished(true);
}

}  // namespace platform
