#pragma once

#include <optional>
#include <string>

#include "platform/PhotoAlbum.h"
#include "platform/RunLoop.h"

namespace platform {

// The photo album as a folder: each saved picture becomes a new file "IMG_<number>.png" or ".jpg"
// (0644), never replacing one that is there.
class LinuxPhotoAlbum : public PhotoAlbum {
  public:
    LinuxPhotoAlbum(RunLoop& loop, std::string picturesDirectory)
        : loop_(loop), directory_(std::move(picturesDirectory)) {}

    void saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) override;

    // The path of the last picture saved; none before the first.
    const std::optional<std::string>& lastSavedPath() const { return lastSaved_; }
    // "png" or "jpg" by the bytes' signature; none for anything else.
    static std::optional<std::string> imageExtension(const Bytes& bytes);

  private:
    std::optional<std::string> write(const Bytes& bytes, const std::string& extension);

    RunLoop& loop_;
    std::string directory_;
    std::optional<std::string> lastSaved_;
};

}  // namespace platform
