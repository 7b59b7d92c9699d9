#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/FakeMoviePlayer.h"

namespace platform::fake {

// Makes fake players and keeps their records, in the order made.
class FakeMoviePlayerFactory : public MoviePlayerFactory {
  public:
    std::unique_ptr<MoviePlayer> makePlayer(const std::string& path) override;

    const std::vector<std::shared_ptr<FakeMoviePlayer::Record>>& records() const { return records_; }
    std::shared_ptr<FakeMoviePlayer::Record> lastRecord() const;

    // The movie ends for the reason: it stops and reports it. False when the player is gone or is not
    // playing.
    bool finish(FakeMoviePlayer::Record& record, MoviePlayer::FinishReason reason);

  private:
    std::vector<std::shared_ptr<FakeMoviePlayer::Record>> records_;
};

}  // namespace platform::fake
