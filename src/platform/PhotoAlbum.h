#pragma once

#include <functional>

#include "platform/UrlLoader.h"

namespace platform {

// The device's photo album.
class PhotoAlbum {
  public:
    virtual ~PhotoAlbum() = default;
    // Saves the bytes of a picture that the platform's image decoding reads as a new picture; the
    // completion runs on a later turn of the loop, with false when the bytes do not decode or the picture
    // could not be written.
    virtual void saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) = 0;
};

}  // namespace platform
