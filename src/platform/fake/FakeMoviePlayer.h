/*
 * Splits a movie player into a thin object and a shared record that holds all its state. Getters
 * read the record and commands write it, so a change made to the record from outside shows at once
 * through the player. The record must not be null, as the methods dereference it unchecked.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MoviePlayer.h"

namespace platform::fake {

// A movie player that shows nothing and finishes only when the test says so. Its record outlives it.
class FakeMoviePlayer : public MoviePlayer {
  public:
    struct Record {
        std::string path;
        // Command names in call order; reading through a getter leaves no entry.
        std::vector<std::string> calls;
        // Turns false when the player is destroyed. playing and finished are cleared then too,
        // while the other fields keep their last values.
        bool alive = true;
        bool playing = false;
        ui::Rect frame;
        ControlStyle controlStyle = ControlStyle::Embedded;
        ScalingMode scalingMode = ScalingMode::AspectFit;
        std::function<void(FinishReason)> finished;
    };

    explicit FakeMoviePlayer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    ~FakeMoviePlayer() override;

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return record_->playing; }
    ui::Rect frame() const override { return record_->frame; }
    void setFrame(const ui::Rect& frame) override;
    ControlStyle controlStyle() const override { return record_->controlStyle; }
    void setControlStyle(ControlStyle style) override;
    ScalingMode scalingMode() const override { return record_->scalingMode; }
    void setScalingMode(ScalingMode mode) override;
    void setFinishedHandler(std::function<void(FinishReason reason)> finished) override;

  private:
    void log(const char* call) { record_->calls.push_back(call); }

    std::shared_ptr<Record> record_;
};

}  // namespace platform::fake
