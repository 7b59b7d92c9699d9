#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// One loaded sound, as the phone platform's audio player holds it. Every operation runs on the main
// thread and returns at once: play() never hands the start of playback to another thread, so isPlaying()
// is true from the call on and a stop() that follows always wins.
class AudioTrack {
  public:
    // The power level of silence, in decibels.
    static constexpr float kSilencePower = -160.0f;

    virtual ~AudioTrack() = default;

    virtual bool prepareToPlay() = 0;
    virtual bool play() = 0;
    // Keeps the position.
    virtual void pause() = 0;
    // Keeps the position too (callers rewind with setCurrentTime(0)) and undoes prepareToPlay().
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    // Seconds into the track, within the current pass of a loop.
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    // How often the track plays again after the first pass; a negative number loops until stopped.
    virtual int numberOfLoops() const = 0;
    virtual void setNumberOfLoops(int loops) = 0;
    // Kept exactly as given.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    virtual bool isMeteringEnabled() const = 0;
    virtual void setMeteringEnabled(bool enabled) = 0;
    virtual void updateMeters() = 0;
    // Decibels at the last updateMeters(); kSilencePower without metering.
    virtual float averagePowerForChannel(int channel) const = 0;
    virtual float peakPowerForChannel(int channel) const = 0;

    // Called on the loop when the track has played its last pass (never after stop() or pause(), never
    // for an endless loop). The owner may release the track inside the call.
    virtual void setFinishedHandler(std::function<void(bool successfully)> finished) = 0;
};

class AudioTrackFactory {
  public:
    virtual ~AudioTrackFactory() = default;
    // A track of the sound file at the path; none when the file is missing or cannot be read as sound.
    virtual std::unique_ptr<AudioTrack> makeTrack(const std::string& path) = 0;
};

}  // namespace platform
