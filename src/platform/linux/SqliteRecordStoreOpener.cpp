#include "platform/linux/SqliteRecordStoreOpener.h"

#include <glib.h>

#include <set>

#include "platform/linux/SqliteFile.h"
#include "platform/linux/SqliteRecordContext.h"
#include "platform/linux/SqliteStatement.h"

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 2000;

std::string lowered(const std::string& name) {
    g_autofree char* lower = g_ascii_strdown(name.c_str(), -1);
    return lower;
}

// With the log, "normal" syncing flushes nothing at a save, so a crash of the app loses no saved record
// and a crash of the system loses at most the latest saves, never a part of one; the log is flushed
// when it is folded into the file. The rollback journal keeps its full syncing, which is as safe.
void setSyncing(sqlite3* db, bool logged) {
    sqlite3_exec(db, logged ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
}

}  // namespace

std::optional<RecordError> SqliteRecordStoreOpener::checkNames(const RecordModel& model) {
    for (const auto& entity : model.entities) {
        bool plain = SqliteStatement::isPlainName(entity.name);
        for (const auto& attribute : entity.attributes)
            plain = plain && SqliteStatement::isPlainName(attribute);
        if (!plain) {
            RecordError error = SqliteRecordContext::errorOf(nullptr, SQLITE_ERROR);
            error.message =
                "the record model holds a name that is not letters, digits and \"_\": " + entity.name;
            return error;
        }
    }
    return std::nullopt;
}

int SqliteRecordStoreOpener::createOrMigrate(sqlite3* db, const RecordEntity& entity, bool created) {
    const std::string table = SqliteStatement::quoted(entity.name);
    std::string create = "CREATE TABLE IF NOT EXISTS " + table + " (\"Z_PK\" INTEGER PRIMARY KEY";
    for (const auto& attribute : entity.attributes)
        create += ", " + SqliteStatement::quoted(attribute) + " TEXT";
    int code = sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK || created)
        return code;
    // SQLite compares column names without regard to case, so this does too.
    std::set<std::string> columns;
    SqliteStatement info(db, "PRAGMA table_info(" + table + ")");
    while (info.step() == SQLITE_ROW)
        columns.insert(lowered(info.text(1).value_or("")));
    for (const auto& attribute : entity.attributes) {
        if (columns.count(lowered(attribute)))
            continue;
        const std::string alter =
            "ALTER TABLE " + table + " ADD COLUMN " + SqliteStatement::quoted(attribute) + " TEXT";
        if ((code = sqlite3_exec(db, alter.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
            return code;
        columns.insert(lowered(attribute));
    }
    return SQLITE_OK;
}

int SqliteRecordStoreOpener::applySchema(sqlite3* db, const RecordModel& model, bool created) {
    int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& entity : model.entities) {
        if (code != SQLITE_OK)
            break;
        code = createOrMigrate(db, entity, created);
    }
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return code;
}

RecordStoreOpener::Result SqliteRecordStoreOpener::open(const std::string& storePath,
                                                        const RecordModel& model) {
    Result result;
    if ((result.error = checkNames(model)))
        return result;
    SqliteFile::Opened opened = SqliteFile::openOrRecreate(storePath);
    if (!opened.db) {
        result.error = SqliteRecordContext::errorOf(nullptr, opened.code);
        result.error->message = opened.message;
        return result;
    }
    sqlite3_extended_result_codes(opened.db, 1);
    sqlite3_busy_timeout(opened.db, kBusyTimeoutMs);
    // A store made just now holds nothing a crash could lose, so its set-up (the switch to the log, which
    // rewrites the first page, and the tables) is not flushed: after a crash of the system the file is an
    // empty database, set up again by the next open, or no database, which the next open sets aside.
    if (opened.created)
        sqlite3_exec(opened.db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // Write-ahead logging: a save is one transaction appended to the log.
    const bool logged = SqliteFile::useWriteAheadLog(opened.db);
    if (int code = applySchema(opened.db, model, opened.created); code != SQLITE_OK) {
        result.error = SqliteRecordContext::errorOf(opened.db, code);
        sqlite3_exec(opened.db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(opened.db);
        return result;
    }
    setSyncing(opened.db, logged);
    result.context = std::make_unique<SqliteRecordContext>(opened.db, model);
    return result;
}

}  // namespace platform
