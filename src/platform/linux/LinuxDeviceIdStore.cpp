#include "platform/linux/LinuxDeviceIdStore.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"

namespace platform {

namespace {

bool isIdentifier(const nlohmann::json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

// The store writes an object of domains, each an object of non-empty texts. Entries of another shape are
// dropped and the others kept; true when one was dropped.
bool dropForeignEntries(nlohmann::json& ids) {
    bool dropped = false;
    for (auto domain = ids.begin(); domain != ids.end();) {
        if (!domain->is_object()) {
            domain = ids.erase(domain);
            dropped = true;
            continue;
        }
        for (auto key = domain->begin(); key != domain->end();) {
            if (isIdentifier(*key)) {
                ++key;
            } else {
                key = domain->erase(key);
                dropped = true;
            }
        }
        ++domain;
    }
    return dropped;
}

}  // namespace

LinuxDeviceIdStore::LinuxDeviceIdStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/DeviceIds.json") {}

std::string LinuxDeviceIdStore::defaultFolder(const std::optional<std::string>& dataRoot) {
    if (!dataRoot)
        return std::string(g_get_user_data_dir()) + "/quarlo-device";
    std::string root = *dataRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    g_autofree char* parent = g_path_get_dirname(root.c_str());
    return std::string(parent) + "/device";
}

bool LinuxDeviceIdStore::trustFolder() {
    struct stat info {};
    if (g_stat(folder_.c_str(), &info) != 0 && errno == ENOENT && Files::makeDirectories(folder_, 0700))
        g_stat(folder_.c_str(), &info);
    const bool trusted =
        S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!trusted && !warned_) {
        warned_ = true;
        g_printerr(
            "The device-identifier folder %s is not a folder of this user's own that only this "
            "user may write to; the app goes on without an identifier.\n",
            folder_.c_str());
    }
    return trusted;
}

std::optional<nlohmann::json> LinuxDeviceIdStore::load() {
    if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS))
        return nlohmann::json::object();
    if (g_file_test(path_.c_str(), G_FILE_TEST_IS_REGULAR)) {
        auto text = Files::read(path_);
        if (!text)
            return std::nullopt;
        auto ids = nlohmann::json::parse(*text, nullptr, false);
        if (ids.is_object()) {
            // The usable identifiers stay where they are; a copy of the damaged file is kept beside them
            // before the next write replaces it.
            if (dropForeignEntries(ids))
                Files::writeAtomically(path_ + ".corrupt", *text, 0600);
            return ids;
        }
    }
    if (!Files::setAside(path_))
        return std::nullopt;
    return nlohmann::json::object();
}

std::optional<std::string> LinuxDeviceIdStore::identifierFor(const std::string& domain,
                                                             const std::string& key) {
    if (!trustFolder())
        return std::nullopt;
    auto ids = load();
    if (!ids)
        return std::nullopt;
    auto& forDomain = (*ids)[domain];
    if (forDomain.is_null())
        forDomain = nlohmann::json::object();
    if (auto found = forDomain.find(key); found != forDomain.end())
        return found->get<std::string>();
    g_autofree char* made = g_uuid_string_random();
    forDomain[key] = made;
    // The domain and key are the app's own texts, but a bad byte in them must not throw.
    if (!Files::writeAtomically(path_, ids->dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                                0600, Durability::Durable))
        return std::nullopt;
    return std::string(made);
}

}  // namespace platform
