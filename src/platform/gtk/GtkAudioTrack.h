#pragma once

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioTrack.h"
#include "platform/RunLoop.h"

namespace platform {

// A sound played by GStreamer: a playbin whose audio goes through a `level` element (the meters) into
// the audio sink. A loop goes back to the top with a flushing seek at the end of each pass, which keeps
// the pipeline playing. The bus is read on the main loop, so the end and the meters arrive there.
class GtkAudioTrack : public AudioTrack {
  public:
    // Made by the factory from a pipeline it has already brought to PAUSED, so the length is known.
    GtkAudioTrack(RunLoop& loop, GstElement* pipeline, std::string uri, double duration);
    ~GtkAudioTrack() override;
    GtkAudioTrack(const GtkAudioTrack&) = delete;
    GtkAudioTrack& operator=(const GtkAudioTrack&) = delete;

    // A playbin for the file with the sinks of the switches, in PAUSED; none when it cannot play.
    static GstElement* makePrerolledPipeline(const std::string& uri, double& duration);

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
    void setVolume(float volume) override;
    bool isMeteringEnabled() const override { return metering_; }
    void setMeteringEnabled(bool enabled) override { metering_ = enabled; }
    void updateMeters() override;
    float averagePowerForChannel(int channel) const override;
    float peakPowerForChannel(int channel) const override;
    void setFinishedHandler(std::function<void(bool successfully)> finished) override {
        finished_ = std::move(finished);
    }

    // Passes begun since the last play from the start, for tests of the loop.
    int passesBegun() const;

  private:
    struct Shared;
    static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer self);
    void busMessage(GstMessage* message);
    void readLevel(const GstStructure* structure);
    void ended(bool successfully);

    RunLoop& loop_;
    GstElement* pipeline_;
    double duration_;
    int loops_ = 0;
    float volume_ = 1.0f;
    bool metering_ = false;
    bool playing_ = false;
    std::vector<float> liveAverage_, livePeak_, average_, peak_;
    std::function<void(bool)> finished_;
    std::shared_ptr<Shared> shared_;
    guint busWatch_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform
