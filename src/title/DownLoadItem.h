#pragma once

#include <string>

// One setting file waiting in the download screen's queue, named by its download name.
class DownLoadItem {
  public:
    // A fresh item carrying the name.
    static DownLoadItem file(std::string fileName);

    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }

  private:
    std::string fileName_;
};
