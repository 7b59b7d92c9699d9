#include "platform/linux/LinuxTrackingLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Files.h"

namespace platform {

LinuxTrackingLog::LinuxTrackingLog(RunLoop& loop, const std::string& preferencesDirectory)
    : loop_(loop), directory_(preferencesDirectory), path_(preferencesDirectory + "/" + kFileName) {}

bool LinuxTrackingLog::append(nlohmann::ordered_json line) {
    line["time"] = loop_.now();
    // Replacing invalid UTF-8 keeps a line from a hostile address from making the dump throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Read as well, for the last byte of the file before the first line of the run.
    constexpr int kFlags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(path_.c_str(), kFlags, 0600);
    // The folder is made only when it is missing, not before every line.
    if (fd < 0 && errno == ENOENT && Files::makeDirectories(directory_, 0700))
        fd = ::open(path_.c_str(), kFlags, 0600);
    // A folder where the log belongs would take every later line with it.
    if (fd < 0 && errno == EISDIR && Files::setAside(path_))
        fd = ::open(path_.c_str(), kFlags, 0600);
    if (fd < 0)
        return false;
    if (std::exchange(firstLine_, false) && endsInsideALine(fd))
        text.insert(text.begin(), '\n');
    // One write per line: with O_APPEND a line lands whole at the end of the file.
    ssize_t written;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == static_cast<ssize_t>(text.size());
}

bool LinuxTrackingLog::endsInsideALine(int fd) const {
    struct stat info {};
    char last = '\n';
    return ::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 &&
           last != '\n';
}

}  // namespace platform
