/*
 * Carries one SQLite statement through preparing, binding, stepping and reading columns. A failed
 * prepare leaves statement_ null, after which bind() returns false, step() returns SQLITE_MISUSE
 * and reset() does nothing. Columns are to be read only while step() has last returned SQLITE_ROW.
 */
#include "platform/linux/SqliteStatement.h"

#include <glib.h>

#include <algorithm>

namespace platform {

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql, bool persistent) {
    const unsigned int flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), flags, &statement_, nullptr) !=
        SQLITE_OK)
        statement_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

bool SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    if (!statement_)
        return false;
    if (!text)
        return sqlite3_bind_null(statement_, index) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive the
    // call.
    return sqlite3_bind_text(statement_, index, text->data(), static_cast<int>(text->size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, sqlite3_int64 value) {
    return statement_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

int SqliteStatement::step() {
    return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE;
}

void SqliteStatement::reset() {
    if (!statement_)
        return;
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values, so they are cleared separately.
    sqlite3_clear_bindings(statement_);
}

std::optional<std::string> SqliteStatement::text(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The size is asked for after sqlite3_column_text, which may convert the value and change its
    // length. Using it also keeps text with embedded zero bytes whole.
    return std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

sqlite3_int64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::isPlainName(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; });
}

}  // namespace platform
