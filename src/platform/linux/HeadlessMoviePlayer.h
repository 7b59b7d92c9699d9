#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ApplicationHost.h"
#include "platform/MoviePlayer.h"
#include "platform/RunLoop.h"

namespace platform {

// A movie player for the platform without a display: it plays for the file's real length on the loop's
// clock and then finishes with PlaybackEnded; a file whose length cannot be read finishes with
// PlaybackError. As on the phone, it pauses when the app stops being active, and play() goes on.
class HeadlessMoviePlayer : public MoviePlayer {
  public:
    // The length is read from the file now; the host, when given, pauses the movie.
    HeadlessMoviePlayer(RunLoop& loop, ApplicationHost* host, std::string path);

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    ui::Rect frame() const override { return frame_; }
    void setFrame(const ui::Rect& frame) override { frame_ = frame; }
    ControlStyle controlStyle() const override { return controlStyle_; }
    void setControlStyle(ControlStyle style) override { controlStyle_ = style; }
    ScalingMode scalingMode() const override { return scalingMode_; }
    void setScalingMode(ScalingMode mode) override { scalingMode_ = mode; }
    void setFinishedHandler(std::function<void(FinishReason reason)> finished) override;

    const std::string& path() const { return path_; }
    // None when the file cannot be played.
    std::optional<double> duration() const { return duration_; }
    double currentPlaybackTime() const;

  private:
    void finish(FinishReason reason);

    RunLoop& loop_;
    std::string path_;
    std::optional<double> duration_;
    bool playing_ = false;
    double position_ = 0;
    double since_ = 0;
    ui::Rect frame_;
    ControlStyle controlStyle_ = ControlStyle::Embedded;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    std::function<void(FinishReason)> finished_;
    TimerHandle endTimer_;
    Subscription stateObservation_;
};

}  // namespace platform
