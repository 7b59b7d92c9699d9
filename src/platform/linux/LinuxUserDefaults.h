#pragma once

#include <map>
#include <string>

#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/linux/CoalescedWrite.h"

namespace platform {

// User defaults in one ordered JSON file (0600), replaced atomically on every write. Changes live in
// memory and reach the file as soon as the loop has nothing else to do, in one write for all the changes
// made until then, so that nothing is lost to a crash of the app even when synchronize is never called.
// synchronize() writes at once and flushes the file to the disk, so that what it wrote also survives a
// crash of the system. A file that cannot be read as a JSON object, or a folder in its place, is set
// aside as "<file>.corrupt" and the defaults start empty.
class LinuxUserDefaults : public UserDefaults {
  public:
    // UserDefaults.json in the folder.
    LinuxUserDefaults(const std::string& folder, LinuxRunLoop& loop);
    // Writes, durably, what is not yet on the disk.
    ~LinuxUserDefaults() override;
    LinuxUserDefaults(const LinuxUserDefaults&) = delete;
    LinuxUserDefaults& operator=(const LinuxUserDefaults&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const override;
    // A null value removes the key, as setting nil does on the phone.
    void setObject(const std::string& key, const Value& value) override;
    void removeObjectForKey(const std::string& key) override;
    void registerDefaults(const std::map<std::string, Value>& defaults) override;
    // Nothing is written when the file already holds the values durably.
    bool synchronize() override;

    const std::string& path() const { return path_; }

  private:
    void load();
    void changed();
    bool write(Durability durability);

    std::string path_;
    Value stored_ = Value::object();
    std::map<std::string, Value> registered_;
    // The memory holds changes the file does not.
    bool dirty_ = false;
    // The file's content is known to be on the disk (a missing file holds nothing to lose).
    bool durable_ = true;
    CoalescedWrite idleWrite_;
};

}  // namespace platform
