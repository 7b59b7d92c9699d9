#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Runs a flush to the disk (the fsync of files that are already written and renamed) on a thread of its
// own, so that the main thread never waits for the disk. Requests made while a flush runs are gathered
// into one flush after it: what was written before a request is on the disk once a flush begun after that
// request has ended. The thread starts with the first request.
class DiskFlushWorker {
  public:
    // The flush runs on the worker thread and gives false when it failed; it may touch nothing that the
    // main thread changes.
    explicit DiskFlushWorker(std::function<bool()> flush);
    // Runs the flush that is still asked for, then ends the thread.
    ~DiskFlushWorker();
    DiskFlushWorker(const DiskFlushWorker&) = delete;
    DiskFlushWorker& operator=(const DiskFlushWorker&) = delete;

    void request();
    // Blocks until every request so far has been flushed; false when the last flush failed.
    bool wait();
    // The last flush that ended failed, so what it was to flush may not be on the disk.
    bool failed() const;
    // How many flushes have ended.
    int flushes() const;

  private:
    void run();

    std::function<bool()> flush_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t requested_ = 0;
    // The requests that the ended flushes began after.
    std::uint64_t covered_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    int flushes_ = 0;
    std::thread thread_;
};

}  // namespace platform
