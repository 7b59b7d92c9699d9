#include "platform/linux/LinuxUserDefaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include "platform/Files.h"

namespace platform {

LinuxUserDefaults::LinuxUserDefaults(const std::string& folder, RunLoop& loop)
    : loop_(loop), path_(folder + "/UserDefaults.json"), self_(std::make_shared<LinuxUserDefaults*>(this)) {
    load();
}

LinuxUserDefaults::~LinuxUserDefaults() {
    if (dirty_)
        synchronize();
}

void LinuxUserDefaults::load() {
    auto text = Files::read(path_);
    if (!text)
        return;
    auto json = Value::parse(*text, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        stored_ = std::move(json);
        return;
    }
    // Kept for a person to look at; the app goes on with empty defaults rather than refuse to start.
    g_rename(path_.c_str(), (path_ + ".corrupt").c_str());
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
    if (writePosted_)
        return;
    writePosted_ = true;
    // All changes of one turn go out in one write; the weak link keeps a late turn off a gone object.
    loop_.post([weak = std::weak_ptr<LinuxUserDefaults*>(self_)] {
        if (auto self = weak.lock()) {
            (*self)->writePosted_ = false;
            if ((*self)->dirty_)
                (*self)->synchronize();
        }
    });
}

bool LinuxUserDefaults::synchronize() {
    // Text that is not UTF-8 cannot go into JSON; replacing the bad bytes beats losing every other key.
    const std::string text = stored_.dump(2, ' ', false, Value::error_handler_t::replace);
    if (!Files::writeAtomically(path_, text, 0600))
        return false;
    dirty_ = false;
    return true;
}

}  // namespace platform
