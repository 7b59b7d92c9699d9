/*
 * No sound is produced: calls change the fields of record_, and the playback calls and setters
 * other than setFinishedHandler also log their name first. Playing does not advance currentTime;
 * only setCurrentTime changes it here.
 */
#include "platform/fake/FakeAudioTrack.h"

namespace platform::fake {

// Dropping the handler also releases whatever it captured, so the record cannot call back on
// behalf of a destroyed track.
FakeAudioTrack::~FakeAudioTrack() {
    record_->alive = false;
    record_->playing = false;
    record_->finished = nullptr;
}

bool FakeAudioTrack::prepareToPlay() {
    log("prepareToPlay");
    record_->prepared = true;
    return true;
}

bool FakeAudioTrack::play() {
    log("play");
    // Playing implies prepared, even without prepareToPlay. A later pause keeps that flag, whereas
    // stop clears it; neither rewinds currentTime.
    record_->prepared = true;
    record_->playing = true;
    return true;
}

void FakeAudioTrack::pause() {
    log("pause");
    record_->playing = false;
}

void FakeAudioTrack::stop() {
    log("stop");
    record_->playing = false;
    record_->prepared = false;
}

void FakeAudioTrack::setCurrentTime(double seconds) {
    log("setCurrentTime");
    record_->currentTime = seconds;
}

void FakeAudioTrack::setNumberOfLoops(int loops) {
    log("setNumberOfLoops");
    record_->numberOfLoops = loops;
}

void FakeAudioTrack::setVolume(float volume) {
    log("setVolume");
    record_->volume = volume;
}

void FakeAudioTrack::setMeteringEnabled(bool enabled) {
    log("setMeteringEnabled");
    record_->meteringEnabled = enabled;
}

void FakeAudioTrack::updateMeters() {
    log("updateMeters");
}

// The answer is the same for every channel, whether or not the track plays or metering is enabled.
float FakeAudioTrack::averagePowerForChannel(int) const {
    return kSilencePower;
}

float FakeAudioTrack::peakPowerForChannel(int) const {
    return kSilencePower;
}

void FakeAudioTrack::setFinishedHandler(std::function<void(bool successfully)> finished) {
    record_->finished = std::move(finished);
}

}  // namespace platform::fake
