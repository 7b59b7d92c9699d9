/*
 * Places the simulated store's files in a subfolder of the preferences and asks for durable
 * writes.
 */
#include "platform/linux/LinuxStore.h"

namespace platform {

LinuxStore::LinuxStore(RunLoop& loop, const Paths& paths, const InfoDictionary& info)
    : SimulatedStore(loop, Config::forApplication(paths.preferencesDirectory + "/" + kFolder, info,
                                                  Durability::Durable)) {}

}  // namespace platform
