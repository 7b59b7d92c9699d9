/*
 * Wraps a track so that play, pause, stop and the finished handler can leave log entries, while
 * the other calls go straight to the inner track. No playback state is kept here: each question is
 * answered by the inner track, so the two can't disagree.
 */
#pragma once

#include <memory>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/AudioTrack.h"

namespace headless {

// A track that writes its starts and stops to the event log and otherwise does what its inner track does.
class RecordingAudioTrack : public platform::AudioTrack {
  public:
    RecordingAudioTrack(std::unique_ptr<platform::AudioTrack> inner, std::string name,
                        std::shared_ptr<EventLog> log);

    bool prepareToPlay() override { return inner_->prepareToPlay(); }
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return inner_->isPlaying(); }
    double currentTime() const override { return inner_->currentTime(); }
    // Setters leave no entry of their own; a changed position, volume or loop count shows up in
    // the next entry that record() writes.
    void setCurrentTime(double seconds) override { inner_->setCurrentTime(seconds); }
    double duration() const override { return inner_->duration(); }
    int numberOfLoops() const override { return inner_->numberOfLoops(); }
    void setNumberOfLoops(int loops) override { inner_->setNumberOfLoops(loops); }
    float volume() const override { return inner_->volume(); }
    void setVolume(float volume) override { inner_->setVolume(volume); }
    bool isMeteringEnabled() const override { return inner_->isMeteringEnabled(); }
    void setMeteringEnabled(bool enabled) override { inner_->setMeteringEnabled(enabled); }
    void updateMeters() override { inner_->updateMeters(); }
    float averagePowerForChannel(int channel) const override {
        return inner_->averagePowerForChannel(channel);
    }
    float peakPowerForChannel(int channel) const override { return inner_->peakPowerForChannel(channel); }
    void setFinishedHandler(std::function<void(bool successfully)> finished) override;

  private:
    // Reads the volume, loops and time from the inner track at the moment it is called, so call it
    // after the change it reports.
    void record(const char* action);

    // Owned here and used without a null check, so a track must be given.
    std::unique_ptr<platform::AudioTrack> inner_;
    std::string name_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
