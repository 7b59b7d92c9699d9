#pragma once

#include <memory>
#include <string>

#include "platform/ApplicationHost.h"
#include "platform/MoviePlayer.h"
#include "platform/RunLoop.h"

namespace platform {

class HeadlessMoviePlayerFactory : public MoviePlayerFactory {
  public:
    // The host, when given, pauses the players whenever the app stops being active.
    HeadlessMoviePlayerFactory(RunLoop& loop, ApplicationHost* host) : loop_(loop), host_(host) {}

    std::unique_ptr<MoviePlayer> makePlayer(const std::string& path) override;

  private:
    RunLoop& loop_;
    ApplicationHost* host_;
};

}  // namespace platform
