/*
 * Holds one process-wide Services copy, made on first use with null service pointers until
 * install() overwrites it.
 */
#include "platform/Platform.h"

namespace platform {

namespace {
Services& installed() {
    static Services services;
    return services;
}
}  // namespace

Services& current() {
    return installed();
}

void install(const Services& services) {
    installed() = services;
}

}  // namespace platform
