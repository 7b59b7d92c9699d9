#pragma once

#include <map>
#include <string>

#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/linux/CoalescedWrite.h"
#include "platform/linux/DiskFlushWorker.h"

namespace platform {

// User defaults in one ordered JSON file (0600), replaced atomically on every write. Changes live in
// memory and reach the file as soon as the loop has nothing else to do, in one write for all the changes
// made until then, so that nothing is lost to a crash of the app even when synchronize is never called.
// synchronize() writes and renames at once, on the calling thread, so that when it returns true a crash of
// the app loses none of the values; the flush of the file to the disk, which a crash of the system needs,
// follows on a worker thread, so the main thread never waits for the disk, and the flushes asked for while
// one runs are gathered into one. A file that cannot be read as a JSON object, or a folder in its place,
// is set aside as "<file>.corrupt" and the defaults start empty.
class LinuxUserDefaults : public UserDefaults {
  public:
    // UserDefaults.json in the folder.
    LinuxUserDefaults(const std::string& folder, LinuxRunLoop& loop);
    // Writes what the file does not hold yet and waits until the file is on the disk.
    ~LinuxUserDefaults() override;
    LinuxUserDefaults(const LinuxUserDefaults&) = delete;
    LinuxUserDefaults& operator=(const LinuxUserDefaults&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const override;
    // A null value removes the key, as setting nil does on the phone.
    void setObject(const std::string& key, const Value& value) override;
    void removeObjectForKey(const std::string& key) override;
    void registerDefaults(const std::map<std::string, Value>& defaults) override;
    // Nothing is written when the file already holds the values, and nothing is flushed when the disk
    // does too; false when the write failed.
    bool synchronize() override;
    // Blocks until the flushes that synchronize asked for have ended; false when the last one failed.
    bool waitUntilFlushed() { return diskFlush_.wait(); }

    const std::string& path() const { return path_; }
    const DiskFlushWorker& diskFlush() const { return diskFlush_; }

  private:
    void load();
    void changed();
    bool write();

    std::string path_;
    Value stored_ = Value::object();
    std::map<std::string, Value> registered_;
    // The memory holds changes the file does not.
    bool dirty_ = false;
    // The file was written after the last flush was asked for (a missing file holds nothing to lose).
    bool unflushed_ = false;
    CoalescedWrite idleWrite_;
    // Its flush works on a copy of the path, so the worker thread touches nothing else of this object.
    DiskFlushWorker diskFlush_;
};

}  // namespace platform
