/*
 * Passes each player a pointer to the factory's own layers, so the factory must outlive its
 * players.
 */
#include "platform/gtk/GtkMoviePlayerFactory.h"

#include "platform/gtk/GtkMoviePlayer.h"

namespace platform {

std::unique_ptr<MoviePlayer> GtkMoviePlayerFactory::makePlayer(const std::string& path) {
    return std::make_unique<GtkMoviePlayer>(loop_, path, &layers_, host_);
}

}  // namespace platform
