#include "platform/linux/SqliteFile.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "platform/Files.h"

namespace platform {

namespace {
constexpr const char* kJournalSuffixes[] = {"", "-journal", "-wal", "-shm"};
}

bool SqliteFile::preparePrivate(const std::string& path) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    if (!Files::makeDirectories(folder, 0700))
        return false;
    const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return g_close(fd, nullptr);
    return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

SqliteFile::Opened SqliteFile::openOnce(const std::string& path) {
    Opened opened;
    if (!preparePrivate(path)) {
        opened.code = SQLITE_CANTOPEN;
        opened.message = "cannot create the store file";
        return opened;
    }
    opened.code =
        sqlite3_open_v2(path.c_str(), &opened.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite reads the header lazily; a query of the schema is what finds a file that is no database.
    if (opened.code == SQLITE_OK)
        opened.code =
            sqlite3_exec(opened.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (opened.code != SQLITE_OK) {
        opened.message = opened.db ? sqlite3_errmsg(opened.db) : sqlite3_errstr(opened.code);
        sqlite3_close(opened.db);
        opened.db = nullptr;
    }
    return opened;
}

SqliteFile::Opened SqliteFile::openOrRecreate(const std::string& path) {
    Opened opened = openOnce(path);
    if (opened.code != SQLITE_NOTADB)
        return opened;
    setAside(path);
    return openOnce(path);
}

void SqliteFile::setAside(const std::string& path) {
    for (const char* suffix : kJournalSuffixes) {
        const std::string from = path + suffix;
        if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS))
            g_rename(from.c_str(), (path + ".corrupt" + suffix).c_str());
    }
}

}  // namespace platform
