#include "platform/linux/SqliteFile.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <filesystem>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr const char* kJournalSuffixes[] = {"", "-journal", "-wal", "-shm"};

// SQLite's quick check reads every page of the file and answers the one row "ok" when it found nothing
// wrong; a file cut short or with broken pages answers otherwise, or fails.
int quickCheck(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    bool sound = false;
    if (code == SQLITE_OK) {
        code = sqlite3_step(check);
        const auto* first =
            code == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : nullptr;
        sound = first && g_strcmp0(first, "ok") == 0 && sqlite3_step(check) == SQLITE_DONE;
    }
    sqlite3_finalize(check);
    return sound ? SQLITE_OK : SQLITE_CORRUPT;
}

bool isDamaged(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

SqliteFile::Prepared SqliteFile::preparePrivate(const std::string& path) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    if (!Files::makeDirectories(folder, 0700))
        return Prepared::Failed;
    for (bool setAsideOnce = false;; setAsideOnce = true) {
        const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return g_close(fd, nullptr) ? Prepared::Created : Prepared::Failed;
        if (errno != EEXIST || setAsideOnce)
            return Prepared::Failed;
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
            return Prepared::Existing;
        // A folder (or anything else) where the file belongs can never be a store.
        setAside(path);
    }
}

SqliteFile::Opened SqliteFile::openOnce(const std::string& path) {
    Opened opened;
    const Prepared prepared = preparePrivate(path);
    if (prepared == Prepared::Failed) {
        opened.code = SQLITE_CANTOPEN;
        opened.message = "cannot create the store file";
        return opened;
    }
    opened.created = prepared == Prepared::Created;
    opened.code =
        sqlite3_open_v2(path.c_str(), &opened.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite reads the header lazily; a query of the schema is what finds a file that is no database, and
    // the quick check finds one whose header is sound but whose pages are not. An empty file made just
    // now is an empty database and needs neither.
    if (opened.code == SQLITE_OK && !opened.created)
        opened.code =
            sqlite3_exec(opened.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (opened.code == SQLITE_OK && !opened.created)
        opened.code = quickCheck(opened.db);
    if (opened.code != SQLITE_OK) {
        opened.message = opened.db ? sqlite3_errmsg(opened.db) : sqlite3_errstr(opened.code);
        sqlite3_close(opened.db);
        opened.db = nullptr;
    }
    return opened;
}

SqliteFile::Opened SqliteFile::openOrRecreate(const std::string& path) {
    Opened opened = openOnce(path);
    if (!isDamaged(opened.code))
        return opened;
    setAside(path);
    return openOnce(path);
}

bool SqliteFile::useWriteAheadLog(sqlite3* db) {
    sqlite3_stmt* mode = nullptr;
    bool logged = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        logged = name && g_ascii_strcasecmp(name, "wal") == 0;
    }
    // The switch is written when the statement ends.
    sqlite3_finalize(mode);
    return logged;
}

// The file and its journals go together, and replace the whole of an earlier copy.
void SqliteFile::setAside(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : kJournalSuffixes)
        std::filesystem::remove_all(path + ".corrupt" + suffix, ignored);
    for (const char* suffix : kJournalSuffixes) {
        const std::string from = path + suffix;
        if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS))
            g_rename(from.c_str(), (path + ".corrupt" + suffix).c_str());
    }
}

}  // namespace platform
