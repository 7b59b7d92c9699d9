#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <glib.h>

// A folder of its own for one test, removed with everything in it when the test ends.
class TempFolder {
  public:
    TempFolder() {
        g_autofree char* made = g_dir_make_tmp("quarlo-app-XXXXXX", nullptr);
        path_ = made ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes the bytes to the relative path, making its folders.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string full = file(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

  private:
    std::string path_;
};
