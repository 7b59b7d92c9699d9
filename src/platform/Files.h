#pragma once

#include <optional>
#include <string>

namespace platform {

// How far a replacing write has gone when it returns. Both kinds replace the file by a rename, so a
// reader, or the next start after a crash of the app, finds the old or the new content and never a mix.
enum class Durability {
    // File and folder are flushed to the disk: the new content also survives a crash of the system.
    Durable,
    // Nothing is flushed: a crash of the system may lose the last writes (ext4 and btrfs, as they are set
    // up by default, still keep the old or the new content). For files that can be fetched again, or
    // whose content is written durably later.
    Replaceable,
};

// File helpers for state that must survive a crash or holds sessions and ids.
class Files {
  public:
    // Writes the whole file atomically (a crash leaves the old or the new content), with the given
    // mode, and as durably as durabilityFor(path) says. The folder is made (0700) when missing.
    static bool writeAtomically(const std::string& path, const std::string& bytes, int mode = 0600);
    static bool writeAtomically(const std::string& path, const std::string& bytes, int mode,
                                Durability durability);
    // Files below the installed platform's caches folder can always be fetched or made again (the phone
    // may purge that folder at any time), so their writes are Replaceable; everything else is Durable.
    static Durability durabilityFor(const std::string& path);
    // Flushes a file that is already in place, and the folder that holds its name, to the disk: what makes
    // a Replaceable write durable later. False when either could not be flushed.
    static bool flushToDisk(const std::string& path);
    static std::optional<std::string> read(const std::string& path);
    // Reads a file the app keeps. A folder (or anything else that is no file) where the file belongs is
    // set aside first, since no write could ever replace it; the result is then none, as for a missing
    // file.
    static std::optional<std::string> readStored(const std::string& path);
    // Makes the folder and its parents with the given mode for the folders it creates.
    static bool makeDirectories(const std::string& path, int mode = 0700);
    // Moves a damaged file (or a folder standing where a file belongs) to "<path>.corrupt", replacing an
    // earlier copy, so that a person can look at it and a fresh file can take its place. False when it
    // could not be moved.
    static bool setAside(const std::string& path);
    // Removes the temporary files that replacing writes interrupted by a crash left in the folder (not
    // below it): "<file>.<6 letters or digits>" beside a file name with an extension, the name both kinds
    // of write give their temporary file. Only for folders that hold nothing but such files of the
    // platform's own. The number removed.
    static int removeTemporaries(const std::string& folder);
    static bool isTemporaryName(const std::string& name);

  private:
    static bool replace(const std::string& path, const std::string& bytes, int mode);
    static bool writeDurably(const std::string& path, const std::string& bytes, int mode);
};

}  // namespace platform
