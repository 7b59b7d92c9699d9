/*
 * Runs a unit of work over shared in-memory rows. A fetch turns rows into live records through the
 * registered map, leaves out pending deletes, adds pending inserts, then filters and pages the
 * result. Inserts and deletes gather in their own lists, and changes stay on the records, until
 * save() writes them all into the store.
 */
#include "platform/fake/FakeRecordContext.h"

#include <algorithm>

#include "platform/fake/FakeRecordPredicate.h"

namespace platform::fake {

namespace {

// The code and text of the phone platform's "could not save" error.
constexpr int kSaveErrorCode = 134030;

bool contains(const std::vector<std::shared_ptr<FakeRecord>>& list, const FakeRecord* record) {
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == record; });
}

}  // namespace

// The stored row is read only when its id is first met; after that the record's own values win,
// unsaved changes included.
std::shared_ptr<FakeRecord> FakeRecordContext::live(const RecordEntity& entity,
                                                    const FakeRecordStoreData::Row& row) {
    // Indexing adds an empty entry for a new id. It is filled right below, because hasChanges()
    // and writeChanges() use the entries without a null check.
    auto& record = registered_[row.id];
    if (!record)
        record = std::make_shared<FakeRecord>(entity, row.id, row.values, switches_);
    return record;
}

bool FakeRecordContext::isPendingDelete(std::uint64_t id) const {
    return std::any_of(deleted_.begin(), deleted_.end(),
                       [&](const auto& record) { return record->id() == id; });
}

// Saved rows come first in store order, then the unsaved inserts in the order they were made,
// which is also the order a save appends them in.
std::vector<std::shared_ptr<FakeRecord>> FakeRecordContext::candidates(const RecordEntity& entity) {
    std::vector<std::shared_ptr<FakeRecord>> found;
    for (const auto& row : store_->rows[entity.name])
        if (!isPendingDelete(row.id))
            found.push_back(live(entity, row));
    for (const auto& record : inserted_)
        if (record->entityName() == entity.name)
            found.push_back(record);
    return found;
}

// None means failure: an unknown entity, the fetch switch or an unreadable predicate. No match
// gives an empty list instead. Filtering looks at live values, so an unsaved change can move a
// record in or out of the result.
std::optional<std::vector<RecordPtr>> FakeRecordContext::fetch(const std::string& entityName,
                                                               const std::optional<std::string>& predicate,
                                                               std::optional<int> limit,
                                                               std::optional<int> offset) {
    const RecordEntity* entity = model_.entity(entityName);
    if (!entity || switches_->fetchFails)
        return std::nullopt;
    std::optional<FakeRecordPredicate> filter;
    if (predicate && !predicate->empty()) {
        filter = FakeRecordPredicate::parse(*predicate, *entity);
        if (!filter)
            return std::nullopt;
    }
    std::vector<RecordPtr> matches;
    for (auto& record : candidates(*entity))
        if (!filter || filter->matches(record->values()))
            matches.push_back(record);
    // As with the real store, an offset skips rows first, and a limit of 0 means no limit.
    const auto skip = static_cast<std::size_t>(std::max(0, offset.value_or(0)));
    // Capping the skip at the size keeps the erase inside the list. With 5 matches, offset 3 and
    // limit 1, the fourth and fifth remain and the limit then keeps the fourth; offset 9 leaves
    // none.
    matches.erase(matches.begin(), matches.begin() + static_cast<long>(std::min(skip, matches.size())));
    if (limit && *limit > 0 && matches.size() > static_cast<std::size_t>(*limit))
        matches.resize(static_cast<std::size_t>(*limit));
    return matches;
}

RecordPtr FakeRecordContext::insertNewObject(const std::string& entityName) {
    const RecordEntity* entity = model_.entity(entityName);
    if (!entity)
        return nullptr;
    // The id comes from the store's shared counter at once, so contexts over one store do not hand
    // out the same id.
    auto record = std::make_shared<FakeRecord>(*entity, store_->nextId++, FakeRecordValues{}, switches_);
    inserted_.push_back(record);
    return record;
}

void FakeRecordContext::deleteObject(const RecordPtr& record) {
    auto* fake = dynamic_cast<FakeRecord*>(record.get());
    if (!fake)
        return;
    // An unsaved insert has no row yet, so dropping it from the pending list is the whole delete.
    if (contains(inserted_, fake)) {
        std::erase_if(inserted_, [&](const auto& entry) { return entry.get() == fake; });
        return;
    }
    // Only the very object registered here can be deleted; a record of another context, one
    // already deleted and saved, or a second delete is ignored.
    auto it = registered_.find(fake->id());
    if (it == registered_.end() || it->second.get() != fake || contains(deleted_, fake))
        return;
    deleted_.push_back(it->second);
}

void FakeRecordContext::writeChanges() {
    // Ids are unique across the entities of a store, so scanning every row list removes just the
    // record's own row.
    for (const auto& record : deleted_) {
        for (auto& [entity, rows] : store_->rows)
            std::erase_if(rows, [&](const auto& row) { return row.id == record->id(); });
        registered_.erase(record->id());
    }
    // Only changed records are copied, so an unchanged one with old values does not overwrite what
    // another context saved to the same row.
    for (auto& [entity, rows] : store_->rows)
        for (auto& row : rows)
            if (auto it = registered_.find(row.id); it != registered_.end() && it->second->changed())
                row.values = it->second->values();
    for (const auto& record : inserted_) {
        store_->rows[record->entityName()].push_back({record->id(), record->values()});
        // Registering the saved insert makes later fetches return the object the caller already
        // holds.
        registered_[record->id()] = record;
    }
    for (auto& [id, record] : registered_)
        record->markSaved();
    inserted_.clear();
    deleted_.clear();
}

std::optional<RecordError> FakeRecordContext::save() {
    // Returns before anything is written, so the pending work is still there for a later save.
    if (switches_->saveFails)
        return RecordError{kSaveErrorCode, "The operation couldn't be completed.", "{}"};
    writeChanges();
    return std::nullopt;
}

bool FakeRecordContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty())
        return true;
    return std::any_of(registered_.begin(), registered_.end(),
                       [](const auto& entry) { return entry.second->changed(); });
}

}  // namespace platform::fake
