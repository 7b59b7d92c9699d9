#pragma once

#include <gst/gst.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ApplicationHost.h"
#include "platform/MoviePlayer.h"
#include "platform/RunLoop.h"
#include "platform/gtk/GtkTopLayers.h"

namespace platform {

// The opening movie: a playbin showing into a gtksink widget that the shell lays over the window at
// the player's frame while it plays. The end of the stream finishes with PlaybackEnded, any error
// (a missing or broken file too) with PlaybackError, both on the main loop. As on the phone, the movie
// pauses when the app stops being active, and play() goes on. A movie that has finished or stopped lets
// go of its pipeline, its decoders and its last picture, and builds them again if it is played once more.
class GtkMoviePlayer : public MoviePlayer {
  public:
    // The host, when given, pauses the movie.
    GtkMoviePlayer(RunLoop& loop, std::string path, GtkTopLayers* layers, ApplicationHost* host = nullptr);
    ~GtkMoviePlayer() override;
    GtkMoviePlayer(const GtkMoviePlayer&) = delete;
    GtkMoviePlayer& operator=(const GtkMoviePlayer&) = delete;

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    ui::Rect frame() const override { return frame_; }
    void setFrame(const ui::Rect& frame) override;
    ControlStyle controlStyle() const override { return controlStyle_; }
    void setControlStyle(ControlStyle style) override { controlStyle_ = style; }
    ScalingMode scalingMode() const override { return scalingMode_; }
    void setScalingMode(ScalingMode mode) override;
    void setFinishedHandler(std::function<void(FinishReason reason)> finished) override {
        finished_ = std::move(finished);
    }

    // The widget the movie shows in (gtksink's, or a black area when the switch names another sink);
    // none while the player holds no pipeline.
    GtkWidget* widget() const { return widget_; }
    bool isShown() const { return shown_; }
    bool holdsPipeline() const { return pipeline_ != nullptr; }

  private:
    static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer self);
    void build();
    void release();
    void finish(FinishReason reason);
    void show(bool shown);

    RunLoop& loop_;
    std::string path_;
    GtkTopLayers* layers_;
    GstElement* pipeline_ = nullptr;
    GstElement* videoSink_ = nullptr;
    GtkWidget* widget_ = nullptr;
    guint busWatch_ = 0;
    bool playing_ = false;
    bool shown_ = false;
    bool finishing_ = false;
    ui::Rect frame_;
    ControlStyle controlStyle_ = ControlStyle::Embedded;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    std::function<void(FinishReason)> finished_;
    Subscription stateObservation_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform
