#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordStore.h"
#include "platform/fake/FakeRecord.h"
#include "platform/fake/FakeRecordStoreData.h"

namespace platform::fake {

// A unit of work over one in-memory store. Like the real context it hands out one live object per row
// (fetching twice gives the same record) and keeps inserts, deletes and changes pending until save().
class FakeRecordContext : public RecordContext {
  public:
    FakeRecordContext(std::shared_ptr<FakeRecordStoreData> store, RecordModel model,
                      std::shared_ptr<FakeRecordSwitches> switches)
        : store_(std::move(store)), model_(std::move(model)), switches_(std::move(switches)) {}

    std::optional<std::vector<RecordPtr>> fetch(const std::string& entity,
                                                const std::optional<std::string>& predicate,
                                                std::optional<int> limit, std::optional<int> offset) override;
    RecordPtr insertNewObject(const std::string& entity) override;
    void deleteObject(const RecordPtr& record) override;
    std::optional<RecordError> save() override;

    bool hasChanges() const;

  private:
    std::vector<std::shared_ptr<FakeRecord>> candidates(const RecordEntity& entity);
    std::shared_ptr<FakeRecord> live(const RecordEntity& entity, const FakeRecordStoreData::Row& row);
    bool isPendingDelete(std::uint64_t id) const;
    void writeChanges();

    std::shared_ptr<FakeRecordStoreData> store_;
    RecordModel model_;
    std::shared_ptr<FakeRecordSwitches> switches_;
    // Every record this context handed out, by row id, so changes survive until save even when the
    // caller lets go of the record.
    std::map<std::uint64_t, std::shared_ptr<FakeRecord>> registered_;
    std::vector<std::shared_ptr<FakeRecord>> inserted_;
    std::vector<std::shared_ptr<FakeRecord>> deleted_;
};

}  // namespace platform::fake
