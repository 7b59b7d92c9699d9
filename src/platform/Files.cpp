/*
 * Reads and replaces whole files, with a choice between writes that are flushed to disk and
 * cheaper ones for data that can be made again. writeAtomically() picks the kind from the path,
 * creates a missing folder on demand and tries once more. Both kinds report failure through errno,
 * which that retry depends on. The remaining helpers move damaged files aside and clear temporary
 * files left by interrupted writes.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/Platform.h"

namespace platform {

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than asked, so the loop goes on from the count already
        // done. A call interrupted by a signal is repeated; other errors, or no progress at all,
        // end it.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool isBelow(const std::string& path, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The slash after the prefix is required, and something must follow it: with the folder
    // "/a/cache", "/a/cache/x" is below it but "/a/cached/x" and "/a/cache/" are not. The
    // comparison is on text alone, so links and ".." are not resolved. An empty folder contains
    // nothing.
    return !folder.empty() && path.size() > folder.size() + 1 &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool flushDescriptorOf(const char* path, int flags) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    // The result is kept first so that the descriptor is closed even when the flush fails.
    const bool flushed = ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

}  // namespace

bool Files::makeDirectories(const std::string& path, int mode) {
    return g_mkdir_with_parents(path.c_str(), mode) == 0;
}

bool Files::setAside(const std::string& path) {
    const std::string aside = path + ".corrupt";
    // The common case needs one rename, which replaces an earlier aside file of the same kind.
    if (g_rename(path.c_str(), aside.c_str()) == 0)
        return true;
    // A rename does not replace a folder, nor a file by a folder; the earlier copy goes first.
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
    return g_rename(path.c_str(), aside.c_str()) == 0;
}

// g_mkstemp (behind both kinds of replacing write) turns the XXXXXX of "<path>.XXXXXX" into letters and
// digits. The platform's stored files all have an extension, so a name without one before the six
// characters ("Cookies.sqlite") is a file of its own, never a temporary one.
bool Files::isTemporaryName(const std::string& name) {
    constexpr std::size_t kRandom = 6;
    // The shortest match has ten characters, as in "a.b.A1b2C3": a name, a dot, an extension, a
    // dot and the six random ones.
    if (name.size() < kRandom + 4 || name[name.size() - kRandom - 1] != '.')
        return false;
    for (std::size_t i = name.size() - kRandom; i < name.size(); ++i)
        if (!g_ascii_isalnum(name[i]))
            return false;
    const std::string target = name.substr(0, name.size() - kRandom - 1);
    const auto dot = target.rfind('.');
    // The dot must have text on both sides: "state.json.A1b2C3" passes with the target
    // "state.json", while ".state.A1b2C3" does not, because its only remaining dot comes first.
    return dot != std::string::npos && dot > 0 && dot + 1 < target.size();
}

int Files::removeTemporaries(const std::string& folder) {
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return 0;
    int removed = 0;
    while (const char* name = g_dir_read_name(dir)) {
        const std::string path = folder + "/" + name;
        // The name is tested before the disk is touched, and folders with a matching name stay.
        // Only files that were really removed are counted.
        if (isTemporaryName(name) && g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) &&
            g_unlink(path.c_str()) == 0)
            ++removed;
    }
    g_dir_close(dir);
    return removed;
}

Durability Files::durabilityFor(const std::string& path) {
    // Files below the caches folder can be lost without harm, so they skip the flush; any other
    // path gets the durable write.
    return isBelow(path, current().paths.cachesDirectory) ? Durability::Replaceable : Durability::Durable;
}

bool Files::writeAtomically(const std::string& path, const std::string& bytes, int mode) {
    return writeAtomically(path, bytes, mode, durabilityFor(path));
}

bool Files::writeAtomically(const std::string& path, const std::string& bytes, int mode,
                            Durability durability) {
    const auto write = [&] {
        return durability == Durability::Replaceable ? replace(path, bytes, mode)
                                                     : writeDurably(path, bytes, mode);
    };
    if (write())
        return true;
    // The folder is made only when it is missing, not before every write.
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    // Only a missing folder leads to a second attempt; a failure such as a full disk returns at
    // once. New folders are open to their owner alone.
    return errno == ENOENT && makeDirectories(folder, 0700) && write();
}

bool Files::writeDurably(const std::string& path, const std::string& bytes, int mode) {
    GError* error = nullptr;
    const auto flags =
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    const bool ok = g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                             flags, mode, &error);
    if (error) {
        // Callers look at errno, not at the GLib error, so it is reduced to two values: ENOENT,
        // which makes writeAtomically() create the folder, and EIO for the rest.
        errno = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT) ? ENOENT : EIO;
        g_error_free(error);
    }
    return ok;
}

bool Files::flushToDisk(const std::string& path) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    // The file is flushed before the folder that holds its entry. Its result is stored first so
    // that the folder is flushed even when the file could not be.
    const bool file = flushDescriptorOf(path.c_str(), 0);
    return flushDescriptorOf(folder, O_DIRECTORY) && file;
}

// GLib's consistent mode would still flush whenever an older file is replaced, so the rename is done here.
bool Files::replace(const std::string& path, const std::string& bytes, int mode) {
    // The temporary file sits beside its target, so the rename stays within one file system and
    // readers find either the old content or the complete new one. g_mkstemp_full writes the
    // chosen characters into this string.
    std::string temporary = path + ".XXXXXX";
    const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    // close() stands first in the condition so that the descriptor is released even after a failed
    // write.
    if (::close(fd) == 0 && written && g_rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Saved because g_unlink may overwrite errno, and writeAtomically() needs the original reason.
    const int failure = errno;
    g_unlink(temporary.c_str());
    errno = failure;
    return false;
}

std::optional<std::string> Files::readStored(const std::string& path) {
    // Something other than a regular file, such as a folder, is moved out of the way so that a
    // later write can use the path. A missing file passes this test and gives none from read().
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        setAside(path);
        return std::nullopt;
    }
    return read(path);
}

std::optional<std::string> Files::read(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return std::nullopt;
    // Built with the length, so NUL bytes inside the file survive. GLib allocated the buffer and
    // the caller has to free it.
    std::string bytes(contents, length);
    g_free(contents);
    return bytes;
}

}  // namespace platform
