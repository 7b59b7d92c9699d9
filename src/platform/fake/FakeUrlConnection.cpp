/*
 * Cancelling detaches the delegate first, then marks an unfinished request cancelled and stops its
 * time-out.
 */
#include "platform/fake/FakeUrlConnection.h"

namespace platform::fake {

void FakeUrlConnection::cancel() {
    if (!exchange_->delegate)
        return;
    exchange_->delegate = nullptr;
    if (exchange_->finished)
        return;
    exchange_->sent.cancelled = true;
    exchange_->stopTimeout();
}

}  // namespace platform::fake
