#pragma once

#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "platform/SimulatedStore.h"

namespace platform {

// The simulated store of the real platform: its queue file, receipt and signing key live in a folder of
// the preferences, and every change of the queue is flushed to the disk before the store reports it. The
// entry point gives it the products it sells and, on the desktop, the purchase sheet that asks the player.
class LinuxStore : public SimulatedStore {
  public:
    static constexpr const char* kFolder = "StoreKit";

    LinuxStore(RunLoop& loop, const Paths& paths, const InfoDictionary& info);
};

}  // namespace platform
