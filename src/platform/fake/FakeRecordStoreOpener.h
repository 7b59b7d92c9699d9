#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordStore.h"
#include "platform/fake/FakeRecordStoreData.h"

namespace platform::fake {

// Opens in-memory stores keyed by store path: a store opened again in the same test (a "restart") sees
// what was saved before. Faults are switched on for the opener and every context it made.
class FakeRecordStoreOpener : public RecordStoreOpener {
  public:
    Result open(const std::string& storePath, const RecordModel& model) override;

    // Every later open fails with the error until failOpen(std::nullopt).
    void failOpen(std::optional<RecordError> error) { switches_->openError = std::move(error); }
    // Every fetch gives none while on.
    void failFetch(bool fails = true) { switches_->fetchFails = fails; }
    // Every save fails (and its unit of work stays pending) while on.
    void failSave(bool fails = true) { switches_->saveFails = fails; }

    // Successful opens of the path so far.
    std::size_t openCount(const std::string& storePath) const;
    bool hasStore(const std::string& storePath) const { return stores_.count(storePath) != 0; }
    // The saved rows of an entity, in store order.
    std::vector<FakeRecordValues> savedRows(const std::string& storePath, const std::string& entity) const;
    // Forgets a store, as if its file had been removed.
    void removeStore(const std::string& storePath) { stores_.erase(storePath); }
    // Reads and writes of attributes an entity does not have, by any context of this opener.
    std::size_t unknownAttributeUses() const { return switches_->unknownAttributeUses; }

  private:
    std::map<std::string, std::shared_ptr<FakeRecordStoreData>> stores_;
    std::shared_ptr<FakeRecordSwitches> switches_ = std::make_shared<FakeRecordSwitches>();
};

}  // namespace platform::fake
