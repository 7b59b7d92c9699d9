/*
 * Holds a live record's own copy of its values, apart from the saved row. Setting a value marks
 * the record changed; the context reads changed() and values() to write the row back, then calls
 * markSaved().
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordStore.h"
#include "platform/fake/FakeRecordStoreData.h"

namespace platform::fake {

// One live record of a FakeRecordContext. Changes stay on the record until the context saves.
class FakeRecord : public ManagedRecord {
  public:
    FakeRecord(const RecordEntity& entity, std::uint64_t id, FakeRecordValues values,
               std::shared_ptr<FakeRecordSwitches> switches)
        : entity_(entity), id_(id), values_(std::move(values)), switches_(std::move(switches)) {}

    const std::string& entityName() const override { return entity_.name; }
    std::optional<std::string> valueForKey(const std::string& attribute) const override;
    void setValueForKey(const std::optional<std::string>& value, const std::string& attribute) override;

    std::uint64_t id() const { return id_; }
    const FakeRecordValues& values() const { return values_; }
    bool changed() const { return changed_; }
    // Clears only the flag. Call it after values() has been copied into the store, or later saves
    // would skip the change.
    void markSaved() { changed_ = false; }

  private:
    bool hasAttribute(const std::string& attribute) const;

    RecordEntity entity_;
    std::uint64_t id_;
    FakeRecordValues values_;
    // Shared with the context, so unknown names met here are counted in one place.
    std::shared_ptr<FakeRecordSwitches> switches_;
    bool changed_ = false;
};

}  // namespace platform::fake
