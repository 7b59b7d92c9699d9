#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The keys of the information dictionary that the app reads.
struct InfoDictionary {
    std::string displayName;       // "CFBundleDisplayName"
    std::string bundleIdentifier;  // "CFBundleIdentifier"
    std::string shortVersion;      // "CFBundleShortVersionString"
    std::string bundleVersion;     // "CFBundleVersion"
    // "CFBundleURLSchemes" of the first entry of "CFBundleURLTypes"; its first one is the app's own scheme.
    std::vector<std::string> urlSchemes;

    // Reads the JSON text of Info.json; none when it is not a JSON object. Missing or mistyped keys stay
    // empty.
    static std::optional<InfoDictionary> fromJson(const std::string& text);
};

// The application package: the information dictionary and the resource files, read from the resources
// folder in every implementation.
class Bundle {
  public:
    // The folders below the resources folder that hold resources, searched in this order after the
    // folder itself.
    static const std::vector<std::string>& resourceFolders();

    // Reads Info.json of the folder; without a readable one the dictionary stays empty.
    explicit Bundle(std::string resourcesDirectory);
    Bundle(std::string resourcesDirectory, InfoDictionary info);

    const InfoDictionary& infoDictionary() const { return info_; }
    bool hasInfoDictionary() const { return hasInfo_; }
    const std::string& resourcesDirectory() const { return directory_; }

    // The path of the regular file named name + "." + type (just name when the type is empty); none
    // when there is no such file or the name or the type could reach outside the resources folder.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    // False for an empty name and for one holding "/", "\\", ".." or NUL.
    static bool isAcceptableResourceName(const std::string& name);

  private:
    std::string directory_;
    InfoDictionary info_;
    bool hasInfo_ = false;
};

}  // namespace platform
