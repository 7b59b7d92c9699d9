/*
 * Saves a picture by decoding it, only to prove it is an image and to learn its format, and then
 * writing the original bytes unchanged under the first free number. The outcome is posted to the
 * run loop, so the completion does not run inside saveImage, on failure either.
 */
#include "platform/linux/LinuxPhotoAlbum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr int kMaxNumber = 99999;

// A write may take only part of the bytes, so this goes on from where it stopped. Zero progress
// counts as failure, or the loop could spin forever.
bool writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string LinuxPhotoAlbum::imageExtension(const DecodedImage& image) {
    return image.format == "jpeg" ? "jpg" : image.format;
}

std::optional<std::string> LinuxPhotoAlbum::write(const Bytes& bytes, const std::string& extension) {
    if (!Files::makeDirectories(directory_, 0755))
        return std::nullopt;
    for (int number = 1; number <= kMaxNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.%s", number, extension.c_str());
        const std::string path = directory_ + "/" + name;
        // O_EXCL tests and creates in one step: with IMG_0001.jpg there, the next JPEG becomes
        // IMG_0002.jpg, while a PNG may still take IMG_0001.png.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        // The mode is meant exactly, whatever the process's umask.
        const bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes);
        // close comes first in the test so that the descriptor is released after a failed write
        // too.
        if (::close(fd) != 0 || !ok) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

void LinuxPhotoAlbum::saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) {
    std::optional<std::string> saved;
    if (const auto image = decoder_.decodeImage(imageBytes))
        saved = write(imageBytes, imageExtension(*image));
    if (saved)
        lastSaved_ = saved;
    loop_.post([completion = std::move(completion), ok = saved.has_value()] {
        if (completion)
            completion(ok);
    });
}

}  // namespace platform
