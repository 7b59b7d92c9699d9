#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

namespace platform {

// One prepared statement, finalized when it goes. Values only ever enter through bind().
class SqliteStatement {
  public:
    // A persistent statement is one that will be run many times (SQLite then keeps it apart).
    SqliteStatement(sqlite3* db, const std::string& sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    // Indexes count from 1, as in SQLite; none binds NULL.
    bool bind(int index, const std::optional<std::string>& text);
    bool bind(int index, sqlite3_int64 value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Makes the statement ready to run again, with no values bound.
    void reset();
    std::optional<std::string> text(int column) const;
    sqlite3_int64 integer(int column) const;

    // Table and column names come from the record model, never from outside input; they are still
    // checked (letters, digits and "_") and quoted.
    static bool isPlainName(const std::string& name);
    static std::string quoted(const std::string& name) { return "\"" + name + "\""; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace platform
