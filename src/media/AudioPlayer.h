#pragma once

#include <memory>
#include <string>

#include "platform/RunLoop.h"

class AudioPlayerDelegate;

namespace platform {
class AudioTrack;
}

// Plays one music track of the application's resources in an endless loop, at a given volume, with an
// optional fade-in and fade-out. The fade and meter timers belong to the player, so a released player
// is never called back.
class AudioPlayer {
  public:
    static constexpr const char* kResourceType = "mp3";
    static constexpr const char* kBaseBgm = "quarlo_base";
    static constexpr const char* kBattleBgm = "quarlo_battle";
    static constexpr const char* kAlbumBgm = "quarlo_album";
    static constexpr float kInitialVolume = 0.5f;
    static constexpr double kFadeStep = 0.005;
    static constexpr double kFadeInterval = 0.01;
    static constexpr double kMeterInterval = 0.5;
    static constexpr int kEndlessLoops = -1;

    // A player of the resource name + "." + type. A resource that is missing or cannot be decoded gives a
    // player without a playback object, on which every operation is silent.
    static std::shared_ptr<AudioPlayer> initWithFilenameOfTypeDelegate(
        const std::string& name, const std::string& type,
        std::shared_ptr<AudioPlayerDelegate> delegate = nullptr);

    AudioPlayer(const std::string& name, const std::string& type,
                std::shared_ptr<AudioPlayerDelegate> delegate);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the track at the start time; a volume of exactly 0 or a track already playing changes nothing.
    void audioStartCurrentTimeVolume(bool fadeIn, double startTime, float volume);
    // Stops the track, fading out first when asked; with drop the playback object is released at once.
    void audioStop(bool fadeOut, bool drop);
    // Sets the playback volume at once, without fade and without touching currentVolume.
    void setVolume(double volume);

    // Timer entries: one fade step every kFadeInterval, one meter tick every kMeterInterval.
    void audioFadein();
    void audioFadeout();
    void audioSequence();
    // Prepares and plays the playback object; nothing without one.
    static void audioPlayThreaded(platform::AudioTrack* audio);

    // State.
    platform::AudioTrack* audio() const { return audio_.get(); }
    float currentVolume() const { return currentVolume_; }
    bool fading() const { return fading_; }
    float power() const { return power_; }
    double duration() const { return duration_; }
    const std::shared_ptr<AudioPlayerDelegate>& delegate() const { return delegate_; }
    bool timerFadeValid() const { return timerFade_.active(); }
    bool timerValid() const { return timer_.active(); }

  private:
    void startFadeTimer(void (AudioPlayer::*step)());
    void stopFadeTimer();
    void stopAndRewind();

    std::unique_ptr<platform::AudioTrack> audio_;
    float currentVolume_ = kInitialVolume;
    bool fading_ = false;
    float power_ = 0;
    double duration_ = 0;
    std::shared_ptr<AudioPlayerDelegate> delegate_;
    platform::TimerHandle timerFade_;
    platform::TimerHandle timer_;
};
