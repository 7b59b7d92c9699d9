/*
 * Passes each image to the inner album and logs the outcome once that album reports it, just
 * before the caller's completion runs.
 */
#include "main/headless/RecordingPhotoAlbum.h"

#include <utility>

namespace headless {

RecordingPhotoAlbum::RecordingPhotoAlbum(platform::PhotoAlbum& inner, std::shared_ptr<EventLog> log)
    : inner_(inner), log_(std::move(log)) {}

void RecordingPhotoAlbum::saveImage(const platform::Bytes& imageBytes,
                                    std::function<void(bool saved)> completion) {
    std::weak_ptr<EventLog> weak = log_;
    // Taken now because the completion may run later, when the caller's bytes may be gone.
    const std::size_t size = imageBytes.size();
    inner_.saveImage(imageBytes, [weak, size, completion = std::move(completion)](bool saved) {
        if (auto log = weak.lock())
            log->add("saveImage", {{"bytes", size}, {"saved", saved}});
        if (completion)
            completion(saved);
    });
}

}  // namespace headless
