#pragma once

#include <string>

namespace platform {
class SimulatedStore;
}

namespace headless {

// The driver's scripting of the simulated store, as the "store" command and the --store option take it:
//   payments on|off                 whether the player may pay
//   next OUTCOME | default OUTCOME  the outcome of the next payment, or of every payment after the queued
//   ones settle OUTCOME                  ends the oldest payment still purchasing or deferred products
//   normal|empty|fail      how product look-ups answer price PRODUCT PRICE [LOCALE]    sells a product at a
//   price; forget PRODUCT makes it unknown refresh renew|stale|fail        how receipt refreshes answer
//   receipt valid|missing|corrupt|none
//   deliver                         hands every unfinished transaction to the observers in one batch
// OUTCOME: purchase, fail CODE, cancel, restore, stall or ask, each optionally after "defer".
class StoreCommand {
  public:
    // "" when the words were carried out, else what was wrong with them.
    static std::string apply(platform::SimulatedStore& store, const std::string& words);
    static const char* usage();
};

}  // namespace headless
