#pragma once

#include <memory>
#include <string>

#include "platform/ApplicationHost.h"
#include "platform/MoviePlayer.h"
#include "platform/RunLoop.h"
#include "platform/gtk/GtkTopLayers.h"

namespace platform {

// Makes the GStreamer movie players; their widgets go to the shell's top layers.
class GtkMoviePlayerFactory : public MoviePlayerFactory {
  public:
    // The host, when given, pauses the players whenever the app stops being active.
    explicit GtkMoviePlayerFactory(RunLoop& loop, ApplicationHost* host = nullptr)
        : loop_(loop), host_(host) {}
    std::unique_ptr<MoviePlayer> makePlayer(const std::string& path) override;
    // Set by the shell once its window is there; players look at them whenever they show or hide.
    GtkTopLayers& layers() { return layers_; }

  private:
    RunLoop& loop_;
    ApplicationHost* host_;
    GtkTopLayers layers_;
};

}  // namespace platform
