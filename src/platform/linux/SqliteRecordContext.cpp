/*
 * Fetches, edits and saves the records of an SQLite file over one connection. A fetch takes rows
 * from memory or from a SELECT, merges in changed records and pending inserts, drops deleted ones
 * and cuts out the requested window. registered_ maps a row to its one record object, while
 * inserted_ and deleted_ collect work that waits for save(). save() runs writeAll() in a
 * transaction and settle() only after the commit, so a failed save leaves the pending work in
 * place.
 */
#include "platform/linux/SqliteRecordContext.h"

#include <algorithm>

#include "platform/linux/SqliteStatement.h"

namespace platform {

namespace {

constexpr const char* kRowId = "\"Z_PK\"";

// Every name follows a comma, so the list can be put straight after the row id: attributes a and b
// give , "a", "b".
std::string columnList(const RecordEntity& entity) {
    std::string list;
    for (const auto& attribute : entity.attributes)
        list += ", " + SqliteStatement::quoted(attribute);
    return list;
}

template <typename List>
List window(List all, std::optional<int> limit, std::optional<int> offset) {
    // As on the phone, a limit or offset of 0 (or less) sets nothing.
    const size_t skip = offset && *offset > 0 ? std::min(all.size(), static_cast<size_t>(*offset)) : 0;
    // With 5 records, offset 2 and limit 2, the erase leaves records 3 to 5 and the resize keeps 3
    // and 4. An offset of 9 is capped at 5 and leaves none.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(skip));
    if (limit && *limit > 0 && all.size() > static_cast<size_t>(*limit))
        all.resize(static_cast<size_t>(*limit));
    return all;
}

}  // namespace

SqliteRecordContext::SqliteRecordContext(sqlite3* db, RecordModel model)
    : db_(db), statements_(db), model_(std::move(model)) {}

SqliteRecordContext::~SqliteRecordContext() {
    // SQLite refuses to close a connection that still has prepared statements, and the cache's own
    // destructor would run only after this body.
    statements_.clear();
    sqlite3_close(db_);
}

RecordError SqliteRecordContext::errorOf(sqlite3* db, int code) {
    RecordError error;
    error.code = code;
    // The connection's message describes its latest call, so errorOf() has to run before a
    // rollback or other call replaces it.
    error.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    error.details =
        "{NSSQLiteErrorDomain = " + std::to_string(code) + "; reason = \"" + error.message + "\"}";
    return error;
}

SqliteRecordContext::Shared SqliteRecordContext::registered(const RecordEntity& entity, sqlite3_int64 rowid) {
    // An unseen row gets an empty slot here, filled at once with a record whose values are none
    // until the caller loads them.
    auto& slot = registered_[{entity.name, rowid}];
    if (!slot) {
        slot = std::make_shared<SqliteRecord>(entity);
        slot->rowid = rowid;
    }
    return slot;
}

bool SqliteRecordContext::isDeleted(const SqliteRecord* record) const {
    return std::any_of(deleted_.begin(), deleted_.end(),
                       [&](const Shared& gone) { return gone.get() == record; });
}

// Rows whose stored values match; records already in the context keep their own values.
std::optional<std::vector<SqliteRecordContext::Shared>> SqliteRecordContext::storedMatches(
    const RecordEntity& entity, const RecordPredicate& predicate) {
    ++fileReads_;
    // For entity Item with attributes a and b and a comparison on a, this gives SELECT "Z_PK",
    // "a", "b" FROM "Item" WHERE "a" = ? ORDER BY "Z_PK". The row id is column 0, so attribute i
    // is column i + 1.
    std::string sql = std::string("SELECT ") + kRowId + columnList(entity) + " FROM " +
                      SqliteStatement::quoted(entity.name);
    const auto& comparisons = predicate.comparisons();
    for (size_t i = 0; i < comparisons.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + SqliteStatement::quoted(comparisons[i].attribute) + " = ?";
    sql += std::string(" ORDER BY ") + kRowId;
    SqliteStatement& statement = statements_.statement(sql);
    for (size_t i = 0; i < comparisons.size(); ++i)
        statement.bind(static_cast<int>(i + 1), comparisons[i].value);
    std::vector<Shared> rows;
    int step = SQLITE_ROW;
    while ((step = statement.step()) == SQLITE_ROW) {
        const sqlite3_int64 rowid = statement.integer(0);
        // Has to be asked before registered(), which creates the entry. Loading a known record
        // would overwrite its unsaved edits.
        const bool known = registered_.count({entity.name, rowid}) > 0;
        auto record = registered(entity, rowid);
        if (!known)
            for (size_t i = 0; i < entity.attributes.size(); ++i)
                record->load(entity.attributes[i], statement.text(static_cast<int>(i + 1)));
        rows.push_back(record);
    }
    // Rows read before an error are discarded, so that fetch() cannot note a partial read as the
    // whole table.
    if (step != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

// Another connection's commit changes the data version this connection reads; its own commits do not.
bool SqliteRecordContext::unchangedByOthers() {
    SqliteStatement& statement = statements_.statement("PRAGMA data_version");
    const bool read = statement.step() == SQLITE_ROW;
    const std::optional<sqlite3_int64> version = read ? std::optional(statement.integer(0)) : std::nullopt;
    // Run to its end, so that no read transaction stays open.
    statement.step();
    // The first call has no earlier version to compare and returns false. A failed read also
    // returns false and stores none, so the call after it returns false as well.
    const bool unchanged = version && version == dataVersion_;
    dataVersion_ = version;
    return unchanged;
}

// Also notes the data version as the fetch finds it, so that rows read now count as of that version.
bool SqliteRecordContext::holdsRowsOf(const std::string& entity) {
    // The version covers the whole file and does not tell which table was written, so the held
    // rows of every entity are dropped.
    if (!unchangedByOthers())
        held_.clear();
    return held_.count(entity) > 0;
}

std::vector<SqliteRecordContext::Shared> SqliteRecordContext::heldRows(const RecordEntity& entity) {
    std::vector<Shared> rows;
    for (const sqlite3_int64 rowid : held_[entity.name])
        rows.push_back(registered(entity, rowid));
    return rows;
}

// None means an unknown entity, a predicate that does not parse or a failed read; a fetch that
// matches nothing returns an empty list.
std::optional<std::vector<RecordPtr>> SqliteRecordContext::fetch(
    const std::string& entityName, const std::optional<std::string>& predicateText, std::optional<int> limit,
    std::optional<int> offset) {
    const RecordEntity* entity = model_.entity(entityName);
    if (!entity)
        return std::nullopt;
    auto predicate = RecordPredicate::parse(predicateText.value_or(""), *entity);
    if (!predicate)
        return std::nullopt;
    const bool fromMemory = holdsRowsOf(entityName);
    auto stored = fromMemory ? heldRows(*entity) : storedMatches(*entity, *predicate);
    if (!stored)
        return std::nullopt;
    // Only a read without comparisons has seen every row. An empty table gets an entry too, so
    // later fetches of it can also skip the file.
    if (!fromMemory && predicate->comparisons().empty()) {
        auto& rows = held_[entityName];
        rows.clear();
        for (const auto& record : *stored)
            rows.insert(*record->rowid);
    }
    // Changed records are judged by their unsaved values, wherever the store would have put them.
    std::map<sqlite3_int64, Shared> byRow;
    // The map sorts by row id, and emplace ignores a key already present, so a changed record that
    // the SELECT also returned appears once.
    for (auto& record : *stored)
        byRow.emplace(*record->rowid, record);
    for (const auto& [key, record] : registered_)
        if (key.first == entityName && record->changed)
            byRow.emplace(key.second, record);
    std::vector<RecordPtr> result;
    // A row stored with a = 1 and changed to a = 2 is dropped here from a fetch for 1, and joins a
    // fetch for 2 through the loop above. Unchanged rows from the SELECT have passed its WHERE
    // clause; held rows have not been filtered yet.
    for (const auto& [rowid, record] : byRow)
        if (!isDeleted(record.get()) &&
            ((!fromMemory && !record->changed) || predicate->matches(record->values())))
            result.push_back(record);
    for (const auto& record : inserted_)
        if (record->entityName() == entityName && predicate->matches(record->values()))
            result.push_back(record);
    // The window is cut last, because a LIMIT in the SQL would count deleted rows and miss pending
    // inserts.
    return window(std::move(result), limit, offset);
}

RecordPtr SqliteRecordContext::insertNewObject(const std::string& entityName) {
    const RecordEntity* entity = model_.entity(entityName);
    if (!entity)
        return nullptr;
    auto record = std::make_shared<SqliteRecord>(*entity);
    inserted_.push_back(record);
    return record;
}

void SqliteRecordContext::deleteObject(const RecordPtr& record) {
    auto* ours = dynamic_cast<SqliteRecord*>(record.get());
    if (!ours)
        return;
    // A pending insert has no row in the file, so taking it off the list is the whole deletion.
    if (std::erase_if(inserted_, [&](const Shared& pending) { return pending.get() == ours; }) > 0)
        return;
    if (!ours->rowid || isDeleted(ours))
        return;
    // Comparing pointers keeps out a record of another context that has the same entity and row
    // id.
    auto found = registered_.find({ours->entityName(), *ours->rowid});
    if (found != registered_.end() && found->second.get() == ours)
        deleted_.push_back(found->second);
}

bool SqliteRecordContext::writeInsert(const SqliteRecord& record, sqlite3_int64& rowid) {
    const RecordEntity& entity = *model_.entity(record.entityName());
    std::string sql = "INSERT INTO " + SqliteStatement::quoted(entity.name);
    if (entity.attributes.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string marks;
        for (size_t i = 0; i < entity.attributes.size(); ++i)
            marks += i == 0 ? "?" : ", ?";
        // substr(2) drops the leading comma and space: attributes a and b give ("a", "b") VALUES
        // (?, ?). The row id is left out, so SQLite assigns it.
        sql += " (" + columnList(entity).substr(2) + ") VALUES (" + marks + ")";
    }
    SqliteStatement& statement = statements_.statement(sql);
    for (size_t i = 0; i < entity.attributes.size(); ++i)
        statement.bind(static_cast<int>(i + 1), record.valueForKey(entity.attributes[i]));
    if (statement.step() != SQLITE_DONE)
        return false;
    // Read right after the insert, since the next one on this connection replaces it.
    rowid = sqlite3_last_insert_rowid(db_);
    return true;
}

bool SqliteRecordContext::writeUpdate(const SqliteRecord& record) {
    const RecordEntity& entity = *model_.entity(record.entityName());
    if (entity.attributes.empty())
        return true;
    std::string sql = "UPDATE " + SqliteStatement::quoted(entity.name) + " SET ";
    for (size_t i = 0; i < entity.attributes.size(); ++i)
        sql += (i == 0 ? "" : ", ") + SqliteStatement::quoted(entity.attributes[i]) + " = ?";
    sql += std::string(" WHERE ") + kRowId + " = ?";
    SqliteStatement& statement = statements_.statement(sql);
    int index = 1;
    for (const auto& attribute : entity.attributes)
        statement.bind(index++, record.valueForKey(attribute));
    // The loop leaves index at the placeholder of the WHERE clause: 3 for two attributes.
    statement.bind(index, *record.rowid);
    return statement.step() == SQLITE_DONE;
}

bool SqliteRecordContext::writeDelete(const SqliteRecord& record) {
    SqliteStatement& statement = statements_.statement(
        "DELETE FROM " + SqliteStatement::quoted(record.entityName()) + " WHERE " + kRowId + " = ?");
    statement.bind(1, *record.rowid);
    // A DELETE that matches no row also ends in SQLITE_DONE, so a row already gone does not fail
    // the save.
    return statement.step() == SQLITE_DONE;
}

bool SqliteRecordContext::writeAll(std::vector<sqlite3_int64>& newRowids) {
    for (const auto& record : inserted_) {
        sqlite3_int64 rowid = 0;
        if (!writeInsert(*record, rowid))
            return false;
        // Entry i belongs to inserted_[i]; settle() relies on this order.
        newRowids.push_back(rowid);
    }
    for (const auto& [key, record] : registered_)
        if (record->changed && !isDeleted(record.get()) && !writeUpdate(*record))
            return false;
    for (const auto& record : deleted_)
        if (!writeDelete(*record))
            return false;
    return true;
}

// Only after the commit do the records take their row ids and lose their pending state.
void SqliteRecordContext::settle(const std::vector<sqlite3_int64>& newRowids) {
    for (const auto& record : deleted_) {
        registered_.erase({record->entityName(), *record->rowid});
        // Looked up with find, because creating an entry would claim that the entity's table had
        // been read whole.
        if (auto held = held_.find(record->entityName()); held != held_.end())
            held->second.erase(*record->rowid);
    }
    deleted_.clear();
    for (size_t i = 0; i < inserted_.size(); ++i) {
        inserted_[i]->rowid = newRowids[i];
        // Registers the caller's own object, so later fetches return that same record.
        registered_[{inserted_[i]->entityName(), newRowids[i]}] = inserted_[i];
        if (auto held = held_.find(inserted_[i]->entityName()); held != held_.end())
            held->second.insert(newRowids[i]);
    }
    inserted_.clear();
    for (auto& [key, record] : registered_)
        record->changed = false;
}

std::optional<RecordError> SqliteRecordContext::save() {
    const bool anyChange = !inserted_.empty() || !deleted_.empty() ||
                           std::any_of(registered_.begin(), registered_.end(),
                                       [](const auto& entry) { return entry.second->changed; });
    if (!anyChange)
        return std::nullopt;
    // Takes the write lock at once, so a file locked by another writer is reported before any row
    // is written.
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return errorOf(db_, code);
    std::vector<sqlite3_int64> newRowids;
    if (!writeAll(newRowids) ||
        (code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        // Captured before the rollback, which would replace the code and message. A failed COMMIT
        // can leave the transaction open, so it is rolled back too.
        RecordError error = errorOf(db_, sqlite3_extended_errcode(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }
    settle(newRowids);
    return std::nullopt;
}

}  // namespace platform
