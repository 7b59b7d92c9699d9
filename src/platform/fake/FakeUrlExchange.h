#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/RunLoop.h"
#include "platform/UrlLoader.h"
#include "platform/fake/FakeSentRequest.h"

namespace platform::fake {

// The state of one request, shared by the loader, its posted deliveries and its connection object.
struct FakeUrlExchange {
    FakeSentRequest sent;
    std::optional<std::size_t> logIndex;  // none for a refused request
    UrlLoader::Completion completion;
    UrlConnectionDelegate* delegate = nullptr;  // cleared when the connection is cancelled or destroyed
    bool finished = false;
    // The time-out timer lives on the loader's loop; it is only cancelled while the loader still exists.
    RunLoop* loop = nullptr;
    std::weak_ptr<void> loaderAlive;
    TimerId timeoutTimer = 0;

    void stopTimeout() {
        if (timeoutTimer && !loaderAlive.expired())
            loop->cancelTimer(timeoutTimer);
        timeoutTimer = 0;
    }
};

}  // namespace platform::fake
