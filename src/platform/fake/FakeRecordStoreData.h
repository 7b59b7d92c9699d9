#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordStore.h"

namespace platform::fake {

// An attribute that is missing from the map is unset (NULL); that is not the same as "".
using FakeRecordValues = std::map<std::string, std::optional<std::string>>;

// The saved content of one store "file": rows per entity in insertion order, as rowids keep them.
struct FakeRecordStoreData {
    struct Row {
        std::uint64_t id = 0;
        FakeRecordValues values;
    };
    std::map<std::string, std::vector<Row>> rows;
    std::uint64_t nextId = 1;
    std::size_t openCount = 0;
};

// Faults a test switches on; shared by the opener and every context it made.
struct FakeRecordSwitches {
    std::optional<RecordError> openError;
    bool fetchFails = false;
    bool saveFails = false;
    // Reads and writes of attributes the entity does not have: a fault of the caller that the real
    // store would not forgive, counted so that a test can pin it.
    std::size_t unknownAttributeUses = 0;
};

}  // namespace platform::fake
