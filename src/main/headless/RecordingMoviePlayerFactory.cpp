/*
 * Wraps each player the inner factory makes, giving it the shared log and a name derived from its
 * path. The inner factory is held by reference and must outlive this one.
 */
#include "main/headless/RecordingMoviePlayerFactory.h"

#include <utility>

#include "main/headless/RecordingMoviePlayer.h"

namespace headless {

RecordingMoviePlayerFactory::RecordingMoviePlayerFactory(platform::MoviePlayerFactory& inner,
                                                         std::shared_ptr<EventLog> log)
    : inner_(inner), log_(std::move(log)) {}

std::unique_ptr<platform::MoviePlayer> RecordingMoviePlayerFactory::makePlayer(const std::string& path) {
    return std::make_unique<RecordingMoviePlayer>(inner_.makePlayer(path), EventLog::fileName(path), log_);
}

}  // namespace headless
