#include "platform/Files.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace platform {

bool Files::makeDirectories(const std::string& path, int mode) {
    return g_mkdir_with_parents(path.c_str(), mode) == 0;
}

bool Files::writeAtomically(const std::string& path, const std::string& bytes, int mode) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    if (!makeDirectories(folder, 0700)) return false;
    GError* error = nullptr;
    const auto flags =
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    gboolean ok = g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), flags,
                                           mode, &error);
    if (error) g_error_free(error);
    return ok;
}

std::optional<std::string> Files::read(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    std::string bytes(contents, length);
    g_free(contents);
    return bytes;
}

}  // namespace platform
