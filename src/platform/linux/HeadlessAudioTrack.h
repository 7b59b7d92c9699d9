#pragma once

#include <functional>
#include <string>

#include "platform/AudioTrack.h"
#include "platform/RunLoop.h"

namespace platform {

// A silent track for the platform without sound: it keeps its position, passes and end on the loop's
// clock exactly as a playing track would, so everything the app times by its music behaves as on a
// device.
class HeadlessAudioTrack : public AudioTrack {
  public:
    // Seconds must be more than 0.
    HeadlessAudioTrack(RunLoop& loop, std::string path, double seconds);

    bool prepareToPlay() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override { return duration_; }
    int numberOfLoops() const override { return loops_; }
    void setNumberOfLoops(int loops) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override { volume_ = volume; }
    bool isMeteringEnabled() const override { return metering_; }
    void setMeteringEnabled(bool enabled) override { metering_ = enabled; }
    void updateMeters() override {}
    float averagePowerForChannel(int) const override { return kSilencePower; }
    float peakPowerForChannel(int) const override { return kSilencePower; }
    void setFinishedHandler(std::function<void(bool successfully)> finished) override;

    const std::string& path() const { return path_; }
    bool isPrepared() const { return prepared_; }

  private:
    // Seconds played since the first pass began, counting every pass.
    double elapsed() const;
    void hold();
    void rearm();
    void finish();

    RunLoop& loop_;
    std::string path_;
    double duration_;
    int loops_ = 0;
    float volume_ = 1.0f;
    bool metering_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    // While playing, the position counts on from `played_` at the loop time `since_`.
    double played_ = 0;
    double since_ = 0;
    std::function<void(bool)> finished_;
    TimerHandle endTimer_;
};

}  // namespace platform
