/*
 * Makes a uniquely named folder under the system's temporary directory, fills it on request and
 * removes it on destruction.
 */
#include "support/TempFolder.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

TempFolder::TempFolder() {
    gchar* made = g_dir_make_tmp("quarlo-test-XXXXXX", nullptr);
    // Going on without a folder would make every path below it a path below the root.
    if (!made)
        g_error("the test cannot make a temporary folder");
    path_ = made;
    g_free(made);
}

TempFolder::~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const {
    const std::string full = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned. An existing file is replaced.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
}

int modeOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -1;
    // The mask drops the file type: 0100644 becomes 0644.
    return static_cast<int>(info.st_mode & 0777);
}

}  // namespace testsupport
