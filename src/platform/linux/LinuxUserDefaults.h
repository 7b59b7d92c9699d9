#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace platform {

// User defaults in one ordered JSON file. Changes live in memory and reach the file at synchronize(),
// and also on the next turn of the loop after a change, so nothing is lost when synchronize is never
// called. Every write replaces the file atomically and durably (0600). A file that cannot be read as
// a JSON object is set aside as "<file>.corrupt" and the defaults start empty.
class LinuxUserDefaults : public UserDefaults {
  public:
    // UserDefaults.json in the folder.
    LinuxUserDefaults(const std::string& folder, RunLoop& loop);
    // Writes what is still unwritten.
    ~LinuxUserDefaults() override;
    LinuxUserDefaults(const LinuxUserDefaults&) = delete;
    LinuxUserDefaults& operator=(const LinuxUserDefaults&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const override;
    // A null value removes the key, as setting nil does on the phone.
    void setObject(const std::string& key, const Value& value) override;
    void removeObjectForKey(const std::string& key) override;
    void registerDefaults(const std::map<std::string, Value>& defaults) override;
    bool synchronize() override;

    const std::string& path() const { return path_; }

  private:
    void load();
    void changed();

    RunLoop& loop_;
    std::string path_;
    Value stored_ = Value::object();
    std::map<std::string, Value> registered_;
    bool dirty_ = false;
    bool writePosted_ = false;
    std::shared_ptr<LinuxUserDefaults*> self_;
};

}  // namespace platform
