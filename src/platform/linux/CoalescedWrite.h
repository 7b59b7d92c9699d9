#pragma once

#include <functional>
#include <memory>

#include "platform/linux/LinuxRunLoop.h"

namespace platform {

// A write asked for any number of times runs once, on the next turn of the loop that has nothing else
// to do (before the fast clock jumps), so that a burst of changes, such as the answers of one start-up
// step, costs one write of the file. flush() runs a pending write at once; the owner calls it when it
// goes, since a write still waiting for its turn is dropped with this object and never calls the owner.
class CoalescedWrite {
  public:
    CoalescedWrite(LinuxRunLoop& loop, std::function<void()> write);
    CoalescedWrite(const CoalescedWrite&) = delete;
    CoalescedWrite& operator=(const CoalescedWrite&) = delete;

    void request();
    void flush();

  private:
    LinuxRunLoop& loop_;
    std::function<void()> write_;
    bool pending_ = false;
    bool posted_ = false;
    std::shared_ptr<CoalescedWrite*> self_;
};

}  // namespace platform
