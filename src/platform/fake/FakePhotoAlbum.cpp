/*
 * Records the bytes at once and leaves the answer to the loop.
 */
#include "platform/fake/FakePhotoAlbum.h"

#include <utility>

namespace platform::fake {

void FakePhotoAlbum::saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) {
    saved_.push_back(imageBytes);
    // The result is captured now, so a later setSaveSucceeds leaves pending answers as they were.
    loop_.post([completion = std::move(completion), saved = succeeds_] {
        if (completion)
            completion(saved);
    });
}

}  // namespace platform::fake
