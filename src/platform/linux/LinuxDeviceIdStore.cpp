#include "platform/linux/LinuxDeviceIdStore.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace platform {

LinuxDeviceIdStore::LinuxDeviceIdStore(std::string folder) : path_(std::move(folder) + "/DeviceIds.json") {}

std::string LinuxDeviceIdStore::defaultFolder(const std::optional<std::string>& dataRoot) {
    if (!dataRoot)
        return std::string(g_get_user_data_dir()) + "/quarlo-device";
    std::string root = *dataRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    g_autofree char* parent = g_path_get_dirname(root.c_str());
    return std::string(parent) + "/device";
}

std::optional<std::string> LinuxDeviceIdStore::identifierFor(const std::string& domain,
                                                             const std::string& key) {
    nlohmann::json ids = nlohmann::json::object();
    if (g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) {
        auto text = Files::read(path_);
        if (!text)
            return std::nullopt;
        ids = nlohmann::json::parse(*text, nullptr, false);
        if (!ids.is_object())
            return std::nullopt;
    }
    auto& forDomain = ids[domain];
    if (forDomain.is_null())
        forDomain = nlohmann::json::object();
    if (!forDomain.is_object())
        return std::nullopt;
    if (auto found = forDomain.find(key); found != forDomain.end())
        return found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
    g_autofree char* made = g_uuid_string_random();
    forDomain[key] = made;
    // The domain and key are the app's own texts, but a bad byte in them must not throw.
    if (!Files::writeAtomically(path_, ids.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                                0600))
        return std::nullopt;
    return std::string(made);
}

}  // namespace platform
