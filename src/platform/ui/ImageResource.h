#pragma once

#include <optional>
#include <string>

#include "platform/DeviceProfile.h"

namespace platform::ui {

// Finds the file of an image resource under the resources' "images" folder, as the phone platform's
// named-image lookup does. A name with an extension is looked up as given, one without tries ".png" and
// then ".jpg". On a device of scale 2 the "@2x" file comes first and the plain one is the fallback, on
// scale 1 the other way round; a name that already carries "@2x" is treated the same way. On a tablet the
// "~ipad" files ("<stem>@2x~ipad", "<stem>~ipad") come before the phone's, in the same order of scales.
// Names with a path separator or ".." find nothing.
class ImageResource {
  public:
    // With the installed platform's resources folder and device profile.
    static std::optional<std::string> findPath(const std::string& name);
    static std::optional<std::string> findPath(const std::string& name, const std::string& resourcesDirectory,
                                               double scale, DeviceIdiom idiom = DeviceIdiom::Phone);
};

}  // namespace platform::ui
