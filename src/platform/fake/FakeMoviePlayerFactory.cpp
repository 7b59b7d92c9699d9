/*
 * Makes a player for any path, an empty one included, and shares its record, through which a movie
 * can be ended without the player at hand.
 */
#include "platform/fake/FakeMoviePlayerFactory.h"

namespace platform::fake {

std::unique_ptr<MoviePlayer> FakeMoviePlayerFactory::makePlayer(const std::string& path) {
    auto record = std::make_shared<FakeMoviePlayer::Record>();
    record->path = path;
    records_.push_back(record);
    return std::make_unique<FakeMoviePlayer>(record);
}

std::shared_ptr<FakeMoviePlayer::Record> FakeMoviePlayerFactory::lastRecord() const {
    return records_.empty() ? nullptr : records_.back();
}

bool FakeMoviePlayerFactory::finish(FakeMoviePlayer::Record& record, MoviePlayer::FinishReason reason) {
    if (!record.alive || !record.playing)
        return false;
    // Cleared before the handler runs, so a handler that starts the movie again isn't overruled
    // afterwards.
    record.playing = false;
    // The handler may release the player, which clears the record's handler: call a copy.
    auto finished = record.finished;
    if (finished)
        finished(reason);
    return true;
}

}  // namespace platform::fake
