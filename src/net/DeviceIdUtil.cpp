/*
 * Reads the device identifier from the platform's store; a missing store and a missing value both
 * give "".
 */
#include "net/DeviceIdUtil.h"

#include "BuildSettings.h"
#include "platform/DeviceIdStore.h"
#include "platform/Platform.h"

std::string DeviceIdUtil::getDeviceId() {
    auto* store = platform::current().deviceIdStore;
    if (!store)
        return std::string();
    return store->identifierFor(BuildSettings::kDeviceIdDomain, BuildSettings::kDeviceIdKey).value_or("");
}
