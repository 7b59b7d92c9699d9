#pragma once

#include "platform/ImageDecoder.h"

namespace platform::fake {

// Stands in for the image decoding without decoding anything: bytes that open with the signature of a
// PNG, JPEG or GIF file make a 1x1 picture of that format, any other bytes none. What real pictures
// decode to is proven on the Linux decoding.
class FakeImageDecoder : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeImage(const Bytes& bytes) const override;
};

}  // namespace platform::fake
