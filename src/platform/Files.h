#pragma once

#include <optional>
#include <string>

namespace platform {

// File helpers for state that must survive a crash or holds sessions and ids.
class Files {
public:
    // Writes the whole file atomically and durably (a crash leaves the old or the new content), with the
    // given mode. The folder is made (0700 for private files) when missing.
    static bool writeAtomically(const std::string& path, const std::string& bytes, int mode = 0600);
    static std::optional<std::string> read(const std::string& path);
    // Makes the folder and its parents with the given mode for the folders it creates.
    static bool makeDirectories(const std::string& path, int mode = 0700);
};

}  // namespace platform
