/*
 * Places the simulated store's folder under the given preferences directory and asks for
 * replaceable durability.
 */
#include "platform/fake/FakeStore.h"

namespace platform::fake {

FakeStore::FakeStore(RunLoop& loop, const Paths& paths, const InfoDictionary& info)
    : SimulatedStore(loop, Config::forApplication(paths.preferencesDirectory + "/" + kFolder, info,
                                                  Durability::Replaceable)) {}

}  // namespace platform::fake
