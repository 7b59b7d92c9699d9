#pragma once

#include <sqlite3.h>

#include <string>

namespace platform {

// Opening an SQLite file that holds private state: the folder is made 0700 and the file 0600 before
// SQLite touches them (its journals take the file's mode), and a file that is not a database at all, or
// a damaged one (its pages fail SQLite's quick check at open), is moved aside, journals included, so
// that a fresh one can take its place. The check belongs to the open, not to what is stored in the file.
class SqliteFile {
  public:
    struct Opened {
        sqlite3* db = nullptr;  // owned by the caller; null on failure
        int code = SQLITE_OK;
        std::string message;
        // The file was made by this open, so it holds nothing yet.
        bool created = false;
    };

    static Opened openOrRecreate(const std::string& path);
    // Switches the file to write-ahead logging, which the file keeps for every later link; false where
    // the log cannot be used (no shared memory, another link busy with the file) and the rollback
    // journal stays. The switch is written under the link's current syncing.
    static bool useWriteAheadLog(sqlite3* db);
    // Moves the file and its journals to "<path>.corrupt...", replacing an earlier copy.
    static void setAside(const std::string& path);

  private:
    enum class Prepared { Failed, Created, Existing };

    static Prepared preparePrivate(const std::string& path);
    static Opened openOnce(const std::string& path);
};

}  // namespace platform
