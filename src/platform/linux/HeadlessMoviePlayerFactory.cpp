/*
 * Makes a player even for an unreadable file; that player reports the error once played.
 */
#include "platform/linux/HeadlessMoviePlayerFactory.h"

#include "platform/linux/HeadlessMoviePlayer.h"

namespace platform {

std::unique_ptr<MoviePlayer> HeadlessMoviePlayerFactory::makePlayer(const std::string& path) {
    return std::make_unique<HeadlessMoviePlayer>(loop_, host_, path);
}

}  // namespace platform
