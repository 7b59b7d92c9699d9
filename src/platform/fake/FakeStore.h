#pragma once

#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "platform/SimulatedStore.h"

namespace platform::fake {

// The simulated store of a unit test, in the test's own folder and without flushing to the disk. It knows
// no products until the test gives them, and approves every payment unless told otherwise.
class FakeStore : public SimulatedStore {
  public:
    static constexpr const char* kFolder = "StoreKit";

    FakeStore(RunLoop& loop, const Paths& paths, const InfoDictionary& info);

    // The store as the next run of the app finds it (see SimulatedStore::reload).
    void restart() { reload(); }
};

}  // namespace platform::fake
