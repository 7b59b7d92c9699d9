#include "platform/linux/LinuxUserDefaults.h"

#include <glib.h>

#include "platform/Files.h"

namespace platform {

LinuxUserDefaults::LinuxUserDefaults(const std::string& folder, LinuxRunLoop& loop)
    : path_(folder + "/UserDefaults.json"),
      idleWrite_(loop,
                 [this] {
                     if (dirty_)
                         write();
                 }),
      diskFlush_([path = path_] { return Files::flushToDisk(path); }) {
    load();
}

LinuxUserDefaults::~LinuxUserDefaults() {
    synchronize();
    diskFlush_.wait();
}

void LinuxUserDefaults::load() {
    auto text = Files::readStored(path_);
    if (!text)
        return;
    auto json = Value::parse(*text, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        stored_ = std::move(json);
        return;
    }
    // Kept for a person to look at; the app goes on with empty defaults rather than refuse to start.
    Files::setAside(path_);
}

std::optional<UserDefaults::Value> LinuxUserDefaults::objectForKey(const std::string& key) const {
    if (auto found = stored_.find(key); found != stored_.end())
        return *found;
    if (auto found = registered_.find(key); found != registered_.end())
        return found->second;
    return std::nullopt;
}

void LinuxUserDefaults::setObject(const std::string& key, const Value& value) {
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    stored_[key] = value;
    changed();
}

void LinuxUserDefaults::removeObjectForKey(const std::string& key) {
    if (stored_.erase(key) > 0)
        changed();
}

void LinuxUserDefaults::registerDefaults(const std::map<std::string, Value>& defaults) {
    for (const auto& [key, value] : defaults)
        registered_[key] = value;
}

void LinuxUserDefaults::changed() {
    dirty_ = true;
    idleWrite_.request();
}

bool LinuxUserDefaults::synchronize() {
    if (dirty_ && !write())
        return false;
    // A flush that failed is asked for again, since what it was to flush may still be only in memory.
    if (unflushed_ || diskFlush_.failed()) {
        unflushed_ = false;
        diskFlush_.request();
    }
    return true;
}

// A failed write keeps the changes marked, so that synchronize (or the destructor) tries again. The write
// itself is not flushed: synchronize has the worker do that.
bool LinuxUserDefaults::write() {
    // Text that is not UTF-8 cannot go into JSON; replacing the bad bytes beats losing every other key.
    const std::string text = stored_.dump(2, ' ', false, Value::error_handler_t::replace);
    if (!Files::writeAtomically(path_, text, 0600, Durability::Replaceable))
        return false;
    dirty_ = false;
    unflushed_ = true;
    return true;
}

}  // namespace platform
