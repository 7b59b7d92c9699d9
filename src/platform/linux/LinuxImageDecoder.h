#pragma once

#include "platform/ImageDecoder.h"

namespace platform {

// Image decoding with gdk-pixbuf, which the desktop shell's toolkit uses as well. Only the formats that
// the phone platform's image class reads are tried (PNG, JPEG, GIF, BMP, TIFF, ICO and XBM), each by
// its own loader, so bytes of any other kind never reach a decoder at all.
class LinuxImageDecoder : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeImage(const Bytes& bytes) const override;
};

}  // namespace platform
