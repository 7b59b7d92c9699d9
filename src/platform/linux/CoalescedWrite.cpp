#include "platform/linux/CoalescedWrite.h"

#include <utility>

namespace platform {

CoalescedWrite::CoalescedWrite(LinuxRunLoop& loop, std::function<void()> write)
    : loop_(loop), write_(std::move(write)), self_(std::make_shared<CoalescedWrite*>(this)) {}

void CoalescedWrite::request() {
    pending_ = true;
    if (posted_)
        return;
    posted_ = true;
    loop_.postWhenIdle([weak = std::weak_ptr<CoalescedWrite*>(self_)] {
        if (auto self = weak.lock()) {
            (*self)->posted_ = false;
            (*self)->flush();
        }
    });
}

void CoalescedWrite::flush() {
    if (!pending_)
        return;
    // Cleared first, so that a change made by the write itself asks for a write of its own.
    pending_ = false;
    write_();
}

}  // namespace platform
