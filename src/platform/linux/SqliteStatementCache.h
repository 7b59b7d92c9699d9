#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "platform/linux/SqliteStatement.h"

namespace platform {

// The prepared statements of one connection, kept by their text, so that a statement the record store
// runs again is parsed only once. Values still enter only through bind(). Statements always run to
// their end here, so a kept statement holds no transaction open between uses.
class SqliteStatementCache {
  public:
    explicit SqliteStatementCache(sqlite3* db) : db_(db) {}

    // Reset and with no values bound. It stays valid until the next call, which may drop every kept
    // statement, or clear().
    SqliteStatement& statement(const std::string& sql);
    // Finalizes every statement; the connection can only close after this.
    void clear() { statements_.clear(); }

  private:
    // The texts come from the record model and the shapes of predicates, so few are ever made; the
    // bound keeps a model with many shapes from growing the cache without end.
    static constexpr std::size_t kMaxStatements = 64;

    sqlite3* db_;
    std::map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace platform
