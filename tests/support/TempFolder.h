#pragma once

#include <string>

namespace testsupport {

// A fresh private folder (0700) for one test, removed with everything in it when it goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes the bytes to the relative path, making its folders; the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

  private:
    std::string path_;
};

// The permission bits of a file or folder, or -1 when it is missing.
int modeOf(const std::string& path);

}  // namespace testsupport
