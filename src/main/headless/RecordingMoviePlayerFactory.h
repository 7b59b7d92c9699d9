#pragma once

#include <memory>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/MoviePlayer.h"

namespace headless {

// Makes the inner factory's players, each wrapped so that what it plays reaches the event log.
class RecordingMoviePlayerFactory : public platform::MoviePlayerFactory {
  public:
    RecordingMoviePlayerFactory(platform::MoviePlayerFactory& inner, std::shared_ptr<EventLog> log);

    std::unique_ptr<platform::MoviePlayer> makePlayer(const std::string& path) override;

  private:
    platform::MoviePlayerFactory& inner_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
