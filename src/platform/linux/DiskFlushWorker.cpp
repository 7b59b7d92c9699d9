/*
 * Runs a flush callback on a background thread, started by the first request. Two counters under
 * one lock link the sides: requests raise requested_, and the worker raises covered_ after a
 * flush, which wakes the waiters.
 */
#include "platform/linux/DiskFlushWorker.h"

#include <utility>

namespace platform {

DiskFlushWorker::DiskFlushWorker(std::function<bool()> flush) : flush_(std::move(flush)) {}

DiskFlushWorker::~DiskFlushWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DiskFlushWorker::request() {
    {
        std::lock_guard guard(lock_);
        ++requested_;
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

bool DiskFlushWorker::wait() {
    std::unique_lock guard(lock_);
    // Requests made by other threads meanwhile extend this wait; the result is that of the latest
    // flush.
    changed_.wait(guard, [this] { return covered_ == requested_; });
    return !failed_;
}

bool DiskFlushWorker::failed() const {
    std::lock_guard guard(lock_);
    return failed_;
}

int DiskFlushWorker::flushes() const {
    std::lock_guard guard(lock_);
    return flushes_;
}

void DiskFlushWorker::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || covered_ < requested_; });
        // A request still open when the owner goes is flushed before the thread ends.
        if (covered_ == requested_)
            return;
        // Noted before unlocking, since requests may arrive during the flush: if requested_ goes
        // from 1 to 2 meanwhile, covered_ becomes 1 and the loop flushes again.
        const std::uint64_t covering = requested_;
        guard.unlock();
        const bool flushed = flush_();
        guard.lock();
        covered_ = covering;
        failed_ = !flushed;
        ++flushes_;
        changed_.notify_all();
    }
}

}  // namespace platform
