/*
 * Checks that DiskFlushWorker flushes on a thread of its own, gathers requests made during a flush
 * into one more flush, and reports a failure until a later flush succeeds. request() asks for a
 * flush, wait() blocks until the requested work is done and returns whether it succeeded, and the
 * destructor finishes what is still open.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/DiskFlushWorker.h"

using platform::DiskFlushWorker;

namespace {

// Holds the first flush until the test opens it, so that requests can be made while a flush runs.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    // Set by the worker, while open is set by the test; both are guarded by lock.
    bool entered = false;
    bool open = false;
    std::vector<std::thread::id> flushThreads;
};

TEST(DiskFlushWorkerTest, RequestsMadeDuringAFlushAreGatheredIntoOneFlushAfterItOnTheWorker) {
    Gate gate;
    DiskFlushWorker worker([&gate] {
        std::unique_lock guard(gate.lock);
        gate.flushThreads.push_back(std::this_thread::get_id());
        gate.entered = true;
        gate.changed.notify_all();
        gate.changed.wait(guard, [&gate] { return gate.open; });
        return true;
    });
    worker.request();
    {
        std::unique_lock guard(gate.lock);
        // Without this wait the next three requests might join the first flush, and the count
        // would not be 2.
        gate.changed.wait(guard, [&gate] { return gate.entered; });
    }
    worker.request();
    worker.request();
    worker.request();
    {
        std::lock_guard guard(gate.lock);
        gate.open = true;
    }
    gate.changed.notify_all();
    EXPECT_TRUE(worker.wait());
    EXPECT_EQ(worker.flushes(), 2);
    ASSERT_EQ(gate.flushThreads.size(), 2u);
    for (const auto& thread : gate.flushThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(DiskFlushWorkerTest, AFailureShowsUntilAFlushSucceedsAndARequestLeftOpenIsFlushedAtTheEnd) {
    // Atomic because the worker thread uses them as well.
    std::atomic<int> calls{0};
    std::atomic<bool> succeeds{false};
    {
        DiskFlushWorker worker([&] {
            ++calls;
            return succeeds.load();
        });
        // Nothing asked for yet: no thread, nothing to wait for.
        EXPECT_TRUE(worker.wait());
        EXPECT_EQ(worker.flushes(), 0);
        worker.request();
        EXPECT_FALSE(worker.wait());
        EXPECT_TRUE(worker.failed());
        succeeds = true;
        worker.request();
        EXPECT_TRUE(worker.wait());
        EXPECT_FALSE(worker.failed());
        worker.request();
    }
    // One failed flush, one successful, and one run by the destructor.
    EXPECT_EQ(calls, 3);
}

}  // namespace
