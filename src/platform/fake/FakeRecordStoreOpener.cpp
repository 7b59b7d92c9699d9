/*
 * Keeps one shared data object per store path and makes a new context over it at each successful
 * open. Contexts of one path thus work on the same saved rows.
 */
#include "platform/fake/FakeRecordStoreOpener.h"

#include "platform/fake/FakeRecordContext.h"

namespace platform::fake {

RecordStoreOpener::Result FakeRecordStoreOpener::open(const std::string& storePath,
                                                      const RecordModel& model) {
    // Returns before the path is touched, so a failed open neither makes a store nor counts.
    if (switches_->openError)
        return Result{nullptr, switches_->openError};
    auto& store = stores_[storePath];
    if (!store)
        store = std::make_shared<FakeRecordStoreData>();
    ++store->openCount;
    // The context shares ownership of the data, so it can still use it after removeStore() drops
    // the path.
    return Result{std::make_unique<FakeRecordContext>(store, model, switches_), std::nullopt};
}

std::size_t FakeRecordStoreOpener::openCount(const std::string& storePath) const {
    auto it = stores_.find(storePath);
    return it == stores_.end() ? 0 : it->second->openCount;
}

// Looks up with find, so asking about an unknown path or entity gives an empty list and creates
// nothing.
std::vector<FakeRecordValues> FakeRecordStoreOpener::savedRows(const std::string& storePath,
                                                               const std::string& entity) const {
    std::vector<FakeRecordValues> rows;
    auto it = stores_.find(storePath);
    if (it == stores_.end())
        return rows;
    auto found = it->second->rows.find(entity);
    if (found == it->second->rows.end())
        return rows;
    for (const auto& row : found->second)
        rows.push_back(row.values);
    return rows;
}

}  // namespace platform::fake
