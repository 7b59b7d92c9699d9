/*
 * Loads the information dictionary from Info.json and finds resource files below one resources
 * folder. Parsing is lenient: a missing or mistyped key leaves its field empty, and an unreadable
 * file leaves the whole dictionary empty with hasInfo_ false. Lookups check the name and the type
 * first and then try a fixed list of folders, where the first regular file wins.
 */
#include "platform/Bundle.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

std::string stringAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> firstUrlSchemes(const nlohmann::json& object) {
    std::vector<std::string> schemes;
    auto types = object.find("CFBundleURLTypes");
    // Each level is checked before it is entered, because indexing or iterating a JSON value of
    // the wrong type would throw or give something else than the list.
    if (types == object.end() || !types->is_array() || types->empty() || !(*types)[0].is_object())
        return schemes;
    auto list = (*types)[0].find("CFBundleURLSchemes");
    if (list == (*types)[0].end() || !list->is_array())
        return schemes;
    // Entries that are not strings are skipped, so the first result is the first string of the
    // list, not necessarily its first entry.
    for (const auto& scheme : *list)
        if (scheme.is_string())
            schemes.push_back(scheme.get<std::string>());
    return schemes;
}

}  // namespace

std::optional<InfoDictionary> InfoDictionary::fromJson(const std::string& text) {
    // The last argument turns exceptions off; bad text comes back as a discarded value, which is
    // tested below.
    const auto object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    InfoDictionary info;
    info.displayName = stringAt(object, "CFBundleDisplayName");
    info.bundleIdentifier = stringAt(object, "CFBundleIdentifier");
    info.shortVersion = stringAt(object, "CFBundleShortVersionString");
    info.bundleVersion = stringAt(object, "CFBundleVersion");
    info.urlSchemes = firstUrlSchemes(object);
    return info;
}

const std::vector<std::string>& Bundle::resourceFolders() {
    static const std::vector<std::string> folders{"images",   "audio",      "movie",
                                                  "settings", "interfaces", "pages"};
    return folders;
}

Bundle::Bundle(std::string resourcesDirectory) : directory_(std::move(resourcesDirectory)) {
    if (auto text = Files::read(directory_ + "/Info.json")) {
        if (auto info = InfoDictionary::fromJson(*text)) {
            info_ = std::move(*info);
            hasInfo_ = true;
        }
    }
}

Bundle::Bundle(std::string resourcesDirectory, InfoDictionary info)
    : directory_(std::move(resourcesDirectory)), info_(std::move(info)), hasInfo_(true) {}

bool Bundle::isAcceptableResourceName(const std::string& name) {
    if (name.empty())
        return false;
    for (const char* refused : {"/", "\\", ".."})
        if (name.find(refused) != std::string::npos)
            return false;
    // NUL needs its own search, since a C string literal in the list above would end at it.
    return name.find('\0') == std::string::npos;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (!isAcceptableResourceName(name) || (!type.empty() && !isAcceptableResourceName(type)))
        return std::nullopt;
    const std::string fileName = type.empty() ? name : name + "." + type;
    // The order decides which file wins when names repeat: "logo" with type "png" tries logo.png
    // in the resources folder itself, then images/logo.png, then audio/logo.png and so on.
    std::vector<std::string> candidates{directory_ + "/" + fileName};
    for (const auto& folder : resourceFolders())
        candidates.push_back(directory_ + "/" + folder + "/" + fileName);
    for (const auto& candidate : candidates) {
        std::error_code error;
        // The overload with an error code keeps a missing or unreadable path from throwing; it
        // simply counts as no match.
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace platform
