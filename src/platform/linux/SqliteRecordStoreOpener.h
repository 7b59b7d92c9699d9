#pragma once

#include <sqlite3.h>

#include <optional>

#include "platform/RecordStore.h"

namespace platform {

// Opens a record store file with SQLite: one table per entity with an INTEGER PRIMARY KEY row id and a
// TEXT column per attribute. A model with a new attribute gains its column on open (the lightweight
// migration of the phone). The file is kept in write-ahead-log mode, so that a save appends one
// transaction to the log without waiting for the disk. A file that is not a database, or a damaged one,
// is moved aside as "<file>.corrupt" and made afresh; any other failure is an error result for the
// caller to log.
class SqliteRecordStoreOpener : public RecordStoreOpener {
  public:
    Result open(const std::string& storePath, const RecordModel& model) override;

  private:
    static std::optional<RecordError> checkNames(const RecordModel& model);
    // On a store made just now the tables are only created; an older one is also checked for columns.
    static int createOrMigrate(sqlite3* db, const RecordEntity& entity, bool created);
    static int applySchema(sqlite3* db, const RecordModel& model, bool created);
};

}  // namespace platform
