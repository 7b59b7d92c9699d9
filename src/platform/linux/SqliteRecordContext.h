#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/RecordStore.h"
#include "platform/linux/RecordPredicate.h"
#include "platform/linux/SqliteRecord.h"
#include "platform/linux/SqliteStatementCache.h"

namespace platform {

// A unit of work over one SQLite file: one table per entity, rows in row-id order. A row fetched twice
// is the same record object, so changes made to it and not yet saved show in every fetch. Inserts,
// changes and deletes reach the file together at save(), in one transaction.
//
// Once a fetch without a predicate has read every row of an entity, later fetches of it are answered from
// the records in memory, which every save of this context keeps in step with the file; a commit by any
// other connection to the file (SQLite's data version tells) sends the next fetch to the file again.
class SqliteRecordContext : public RecordContext {
  public:
    // Takes the open database, whose tables already match the model.
    SqliteRecordContext(sqlite3* db, RecordModel model);
    ~SqliteRecordContext() override;
    SqliteRecordContext(const SqliteRecordContext&) = delete;
    SqliteRecordContext& operator=(const SqliteRecordContext&) = delete;

    std::optional<std::vector<RecordPtr>> fetch(const std::string& entity,
                                                const std::optional<std::string>& predicate,
                                                std::optional<int> limit, std::optional<int> offset) override;
    RecordPtr insertNewObject(const std::string& entity) override;
    void deleteObject(const RecordPtr& record) override;
    std::optional<RecordError> save() override;

    static RecordError errorOf(sqlite3* db, int code);
    // How many fetches have read the file.
    int fileReads() const { return fileReads_; }

  private:
    using Shared = std::shared_ptr<SqliteRecord>;
    using RowKey = std::pair<std::string, sqlite3_int64>;

    std::optional<std::vector<Shared>> storedMatches(const RecordEntity& entity,
                                                     const RecordPredicate& predicate);
    bool holdsRowsOf(const std::string& entity);
    std::vector<Shared> heldRows(const RecordEntity& entity);
    bool unchangedByOthers();
    Shared registered(const RecordEntity& entity, sqlite3_int64 rowid);
    bool isDeleted(const SqliteRecord* record) const;
    bool writeInsert(const SqliteRecord& record, sqlite3_int64& rowid);
    bool writeUpdate(const SqliteRecord& record);
    bool writeDelete(const SqliteRecord& record);
    bool writeAll(std::vector<sqlite3_int64>& newRowids);
    void settle(const std::vector<sqlite3_int64>& newRowids);

    sqlite3* db_;
    SqliteStatementCache statements_;
    RecordModel model_;
    std::map<RowKey, Shared> registered_;
    std::vector<Shared> inserted_;
    std::vector<Shared> deleted_;
    // The stored rows of the entities read whole, as of dataVersion_.
    std::map<std::string, std::set<sqlite3_int64>> held_;
    std::optional<sqlite3_int64> dataVersion_;
    int fileReads_ = 0;
};

}  // namespace platform
