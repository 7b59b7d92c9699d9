/*
 * Turns an image name into the path of an existing file. The name is reduced to stem and
 * extension, candidate suffixes are ordered by scale and device kind, and the first candidate that
 * is a regular file wins. Nothing is cached, so each call looks at the disk again.
 */
#include "platform/ui/ImageResource.h"

#include <sys/stat.h>

#include <vector>

#include "platform/Platform.h"

namespace platform::ui {

namespace {

// A folder that happens to carry an image's name does not count.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The name split into its stem without "@2x" and its extension with the dot ("" when it has none).
std::pair<std::string, std::string> splitName(const std::string& name) {
    std::string stem = name;
    std::string extension;
    const auto dot = name.rfind('.');
    // A dot in first place belongs to the stem, so ".png" has no extension.
    if (dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string retina = "@2x";
    if (stem.size() > retina.size() && stem.compare(stem.size() - retina.size(), retina.size(), retina) == 0)
        stem.resize(stem.size() - retina.size());
    return {stem, extension};
}

}  // namespace

std::optional<std::string> ImageResource::findPath(const std::string& name) {
    const auto& services = platform::current();
    return findPath(name, services.paths.resourcesDirectory, services.deviceProfile.scale,
                    services.deviceProfile.idiom);
}

std::optional<std::string> ImageResource::findPath(const std::string& name,
                                                   const std::string& resourcesDirectory, double scale,
                                                   DeviceIdiom idiom) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return std::nullopt;
    const auto [stem, extension] = splitName(name);
    const std::vector<std::string> extensions =
        extension.empty() ? std::vector<std::string>{".png", ".jpg"} : std::vector<std::string>{extension};
    std::vector<std::string> suffixes =
        scale >= 2 ? std::vector<std::string>{"@2x", ""} : std::vector<std::string>{"", "@2x"};
    // At scale 2 the order becomes "@2x~ipad", "~ipad", "@2x", "".
    if (idiom == DeviceIdiom::Tablet)
        suffixes.insert(suffixes.begin(), {suffixes[0] + "~ipad", suffixes[1] + "~ipad"});
    const std::string folder = resourcesDirectory + "/images/";
    // Extension outranks scale: for a bare name at scale 2, a plain ".png" is found before an
    // "@2x" ".jpg".
    for (const auto& ext : extensions) {
        for (const auto& suffix : suffixes) {
            const std::string path = folder + stem + suffix + ext;
            if (isRegularFile(path))
                return path;
        }
    }
    return std::nullopt;
}

}  // namespace platform::ui
