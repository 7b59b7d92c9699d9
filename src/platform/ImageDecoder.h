#pragma once

#include <optional>
#include <string>

#include "platform/UrlLoader.h"

namespace platform {

// What the platform's image decoding read from a picture's bytes.
struct DecodedImage {
    int width = 0;
    int height = 0;
    // The format the bytes are in: "png", "jpeg", "gif", "bmp", "tiff", "ico" or "xbm".
    std::string format;
};

// The platform's decoding of image bytes into a picture, as its image class makes one of data.
class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    // The picture of the bytes, in any format the platform reads; none for bytes that do not decode
    // as a whole (no picture, a format it does not read, or a picture cut short).
    virtual std::optional<DecodedImage> decodeImage(const Bytes& bytes) const = 0;
};

}  // namespace platform
