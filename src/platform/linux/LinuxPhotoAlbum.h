#pragma once

#include <optional>
#include <string>

#include "platform/ImageDecoder.h"
#include "platform/PhotoAlbum.h"
#include "platform/RunLoop.h"

namespace platform {

// The photo album as a folder: each saved picture becomes a new file "IMG_<number>.<extension>" of its
// bytes (0644), named after the format the image decoding read, never replacing one that is there.
class LinuxPhotoAlbum : public PhotoAlbum {
  public:
    LinuxPhotoAlbum(RunLoop& loop, std::string picturesDirectory, const ImageDecoder& decoder)
        : loop_(loop), directory_(std::move(picturesDirectory)), decoder_(decoder) {}

    void saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) override;

    // The path of the last picture saved; none before the first.
    const std::optional<std::string>& lastSavedPath() const { return lastSaved_; }
    // The file extension of a decoded format: "jpg" for "jpeg", else the format's own name.
    static std::string imageExtension(const DecodedImage& image);

  private:
    std::optional<std::string> write(const Bytes& bytes, const std::string& extension);

    RunLoop& loop_;
    std::string directory_;
    const ImageDecoder& decoder_;
    std::optional<std::string> lastSaved_;
};

}  // namespace platform
