/*
 * Wraps a movie player so that playback calls can be logged, while the frame, control style and
 * scaling mode go straight through to it. All state lives in the inner player.
 */
#pragma once

#include <memory>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/MoviePlayer.h"

namespace headless {

// A movie player that writes its starts, pauses, stops and ends to the event log.
class RecordingMoviePlayer : public platform::MoviePlayer {
  public:
    RecordingMoviePlayer(std::unique_ptr<platform::MoviePlayer> inner, std::string name,
                         std::shared_ptr<EventLog> log);

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return inner_->isPlaying(); }
    platform::ui::Rect frame() const override { return inner_->frame(); }
    // Moving the player leaves no entry; the new frame is seen in the next one that record()
    // writes.
    void setFrame(const platform::ui::Rect& frame) override { inner_->setFrame(frame); }
    ControlStyle controlStyle() const override { return inner_->controlStyle(); }
    void setControlStyle(ControlStyle style) override { inner_->setControlStyle(style); }
    ScalingMode scalingMode() const override { return inner_->scalingMode(); }
    void setScalingMode(ScalingMode mode) override { inner_->setScalingMode(mode); }
    void setFinishedHandler(std::function<void(FinishReason reason)> finished) override;

  private:
    void record(const char* action);

    // Owned by this wrapper and used without a null check, so it must be given.
    std::unique_ptr<platform::MoviePlayer> inner_;
    std::string name_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
