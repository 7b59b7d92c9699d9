#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioTrack.h"

namespace platform::fake {

// A track that plays nothing and moves only when told: every call is logged by name in a record that
// outlives the track, so a test can read what the app did with a track it has since released.
class FakeAudioTrack : public AudioTrack {
  public:
    struct Record {
        std::string path;
        std::vector<std::string> calls;
        bool alive = true;
        bool prepared = false;
        bool playing = false;
        double currentTime = 0;
        double duration = 0;
        int numberOfLoops = 0;
        float volume = 1.0f;
        bool meteringEnabled = false;
        std::function<void(bool)> finished;
    };

    explicit FakeAudioTrack(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    ~FakeAudioTrack() override;

    bool prepareToPlay() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return record_->playing; }
    double currentTime() const override { return record_->currentTime; }
    void setCurrentTime(double seconds) override;
    double duration() const override { return record_->duration; }
    int numberOfLoops() const override { return record_->numberOfLoops; }
    void setNumberOfLoops(int loops) override;
    float volume() const override { return record_->volume; }
    void setVolume(float volume) override;
    bool isMeteringEnabled() const override { return record_->meteringEnabled; }
    void setMeteringEnabled(bool enabled) override;
    void updateMeters() override;
    float averagePowerForChannel(int channel) const override;
    float peakPowerForChannel(int channel) const override;
    void setFinishedHandler(std::function<void(bool successfully)> finished) override;

  private:
    void log(const char* call) { record_->calls.push_back(call); }

    std::shared_ptr<Record> record_;
};

}  // namespace platform::fake
