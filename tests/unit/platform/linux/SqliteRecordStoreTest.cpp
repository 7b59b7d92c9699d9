/*
 * Checks the record store that keeps its entities in an SQLite file: contexts, predicates, the
 * copy in memory, and recovery from files that cannot be used. A context collects inserts, changes
 * and deletes and shows them in its own fetches; another context on the same file sees them only
 * after save(). The tests therefore often open two contexts, or close one and open the next, to
 * tell memory from disk. A file that is no usable database is moved to a name ending in .corrupt
 * at open, and a fresh one takes its place.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "platform/Files.h"
#include "platform/linux/SqliteRecordContext.h"
#include "platform/linux/SqliteRecordStoreOpener.h"
#include "support/TempFolder.h"

using namespace platform;

namespace {

using Texts = std::vector<std::optional<std::string>>;

// The tests vary the attributes of UserInfo, and a second entity is there so that the model has
// more than one table.
RecordModel model(std::vector<std::string> attributes = {"e_guest_uid", "e_vsid"}) {
    return RecordModel{"UserInfoModel", {{"UserInfo", std::move(attributes)}, {"Other", {"x"}}}};
}

class SqliteRecordStoreTest : public ::testing::Test {
  protected:
    // An error fails the test here with the store's own message, so the callers need not look at
    // it.
    std::unique_ptr<RecordContext> open(const RecordModel& chosen = model()) {
        auto result = opener.open(path(), chosen);
        EXPECT_FALSE(result.error) << (result.error ? result.error->message : "");
        return std::move(result.context);
    }
    std::string path() const { return folder / "Documents/UserInfoModel.sqlite"; }

    // Reads one attribute of each fetched record, in fetch order. A value never set is nullopt and
    // differs from "". A refused fetch also gives an empty list, but it fails the test first, so
    // it cannot pass for a fetch without matches.
    static Texts column(RecordContext& context, const std::string& attribute,
                        const std::optional<std::string>& predicate = std::nullopt,
                        std::optional<int> limit = {}, std::optional<int> offset = {}) {
        Texts values;
        auto records = context.fetch("UserInfo", predicate, limit, offset);
        EXPECT_TRUE(records) << predicate.value_or("");
        for (const auto& record : records.value_or(std::vector<RecordPtr>{}))
            values.push_back(record->valueForKey(attribute));
        return values;
    }

    // Three rows: "a", "" and one never set.
    void addThree(RecordContext& context) {
        for (const auto& value : Texts{"a", "", std::nullopt}) {
            auto record = context.insertNewObject("UserInfo");
            if (value)
                record->setValueForKey(value, "e_guest_uid");
            // All three rows get the same value here, which gives the tests a predicate that
            // matches every row.
            record->setValueForKey("v", "e_vsid");
        }
    }

    testsupport::TempFolder folder;
    SqliteRecordStoreOpener opener;
};

TEST_F(SqliteRecordStoreTest, ChangesArePendingUntilSaveAndSurviveAReopen) {
    auto context = open();
    auto other = open();
    addThree(*context);
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{"a", "", std::nullopt}));
    EXPECT_TRUE(column(*other, "e_guest_uid").empty());
    // save() returns the error, so an empty result means success.
    ASSERT_FALSE(context->save());
    EXPECT_EQ(column(*other, "e_guest_uid"), (Texts{"a", "", std::nullopt}));

    auto rows = *context->fetch("UserInfo", std::nullopt, {}, {});
    // A delete, a value set back to nothing and an insert are pending together. This context
    // already shows all three, while the other one still reads the old rows.
    context->deleteObject(rows[0]);
    rows[1]->setValueForKey(std::nullopt, "e_vsid");
    context->insertNewObject("UserInfo")->setValueForKey("d", "e_guest_uid");
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{"", std::nullopt, "d"}));
    EXPECT_EQ(column(*other, "e_guest_uid"), (Texts{"a", "", std::nullopt}));
    ASSERT_FALSE(context->save());
    context.reset();
    other.reset();

    auto reopened = open();
    EXPECT_EQ(column(*reopened, "e_guest_uid"), (Texts{"", std::nullopt, "d"}));
    // In row order: the value that was cleared, the one left alone, and the new row that never got
    // one.
    EXPECT_EQ(column(*reopened, "e_vsid"), (Texts{std::nullopt, "v", std::nullopt}));
    EXPECT_EQ(testsupport::modeOf(path()), 0600);
    EXPECT_EQ(testsupport::modeOf(folder / "Documents"), 0700);
}

TEST_F(SqliteRecordStoreTest, ASaveIsInTheFilesBeforeTheStoreCloses) {
    auto context = open();
    addThree(*context);
    ASSERT_FALSE(context->save());
    // What a save wrote is in the file and its log at once, so another process (or the app started
    // again after a crash, with this link never closed) reads it.
    sqlite3* reader = nullptr;
    // A plain SQLite connection reads the file while the context is still open, so nothing here
    // can depend on work done at closing.
    ASSERT_EQ(sqlite3_open_v2(path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> answers;
    for (const char* sql : {"PRAGMA journal_mode", "SELECT count(*) FROM \"UserInfo\""}) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reader, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << sql;
        // SQLite owns this text and drops it with the statement, so it is copied before the
        // finalize. The count is read as text too and compares as "3".
        answers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(reader);
    EXPECT_EQ(answers, (std::vector<std::string>{"wal", "3"}));
    // The log beside the file holds saved rows as well, so it needs the same mode as the file.
    EXPECT_EQ(testsupport::modeOf(path() + "-wal"), 0600);
}

TEST_F(SqliteRecordStoreTest, PredicatesLimitsAndOffsets) {
    auto context = open();
    addThree(*context);
    ASSERT_FALSE(context->save());
    struct Case {
        std::optional<std::string> predicate;
        std::optional<int> limit, offset;
        Texts expected;
    };
    // An empty predicate filters nothing, just like a missing one. A limit of 0 means no limit:
    // with offset 0 all three rows come, and with offset 5 none are left. Limit 1 with offset 1
    // skips "a" and gives "". The case with the escaped quote only has to be understood, as no row
    // matches it.
    const std::vector<Case> cases = {
        {std::nullopt, {}, {}, {"a", "", std::nullopt}},
        {"", {}, {}, {"a", "", std::nullopt}},
        {"e_guest_uid == 'a'", {}, {}, {"a"}},
        {"e_guest_uid == \"\"", {}, {}, {""}},
        {"e_guest_uid=='a' and e_vsid == 'v'", {}, {}, {"a"}},
        {"e_vsid == 'v' && e_guest_uid == 'b'", {}, {}, {}},
        {"e_guest_uid == 'it\\'s'", {}, {}, {}},
        {"e_vsid == 'v'", 1, 1, {""}},
        {"e_vsid == 'v'", 0, 5, {}},
        {std::nullopt, 0, 0, {"a", "", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(*context, "e_guest_uid", c.predicate, c.limit, c.offset), c.expected)
            << c.predicate.value_or("none");

    // A refused predicate gives no list at all, which callers can tell from an empty one. The list
    // shows the bounds of the language: known attributes, ==, quoted values, joined by AND only. A
    // single blank is refused, although the empty text is accepted.
    for (const std::string bad :
         {"e_unknown == 'a'", "e_guest_uid = 'a'", "e_guest_uid == a", "e_guest_uid == 'a",
          "e_guest_uid == 'a' OR e_vsid == 'v'", "e_guest_uid == 'a' AND",
          "e_guest_uid == 'a'; DROP TABLE \"UserInfo\"", " "})
        EXPECT_FALSE(context->fetch("UserInfo", bad, {}, {})) << bad;
    EXPECT_FALSE(context->fetch("Nobody", std::nullopt, {}, {}));
    EXPECT_FALSE(context->insertNewObject("Nobody"));

    // An unsaved change counts in the next fetch.
    (*context->fetch("UserInfo", "e_guest_uid == 'a'", {}, {}))[0]->setValueForKey("b", "e_guest_uid");
    EXPECT_TRUE(column(*context, "e_guest_uid", "e_guest_uid == 'a'").empty());
    EXPECT_EQ(column(*context, "e_guest_uid", "e_guest_uid == 'b'"), Texts{"b"});
}

TEST_F(SqliteRecordStoreTest, AfterAWholeReadFetchesComeFromMemoryAndStayExact) {
    auto context = open();
    addThree(*context);
    ASSERT_FALSE(context->save());
    // A cast to a reference throws if the opener made another kind of context. It is needed to
    // reach the count of file reads.
    const auto& store = dynamic_cast<const SqliteRecordContext&>(*context);
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{"a", "", std::nullopt}));
    // Taken after the whole read above. Every fetch up to the comparison with this number has to
    // leave it unchanged.
    const int reads = store.fileReads();

    // Predicates, pending changes, saves and deletes are answered from memory as the file would answer.
    EXPECT_EQ(column(*context, "e_guest_uid", "e_guest_uid == 'a'"), Texts{"a"});
    context->insertNewObject("UserInfo")->setValueForKey("d", "e_guest_uid");
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{"a", "", std::nullopt, "d"}));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(column(*context, "e_guest_uid", "e_guest_uid == 'd'"), Texts{"d"});
    auto rows = *context->fetch("UserInfo", std::nullopt, {}, {});
    // The rows are "a", "", one never set, and "d". Dropping the second and renaming the first
    // leaves "b", the unset one and "d".
    context->deleteObject(rows[1]);
    rows[0]->setValueForKey("b", "e_guest_uid");
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{"b", std::nullopt, "d"}));
    EXPECT_TRUE(column(*context, "e_guest_uid", "e_guest_uid == 'a'").empty());
    ASSERT_FALSE(context->save());
    EXPECT_EQ(column(*context, "e_guest_uid", "e_guest_uid == 'b'"), Texts{"b"});
    // Limit and offset are applied in memory as well: past "b", the next row is the one never set.
    EXPECT_EQ(column(*context, "e_guest_uid", std::nullopt, 1, 1), Texts{std::nullopt});
    EXPECT_EQ(store.fileReads(), reads);

    // A commit by another connection sends the next fetch to the file again.
    auto other = open();
    (*other->fetch("UserInfo", "e_guest_uid == 'd'", {}, {}))[0]->setValueForKey("e", "e_guest_uid");
    // The other context renames "d" to "e", deletes "b" and adds "f", so one commit brings a
    // change, a loss and a gain.
    other->deleteObject((*other->fetch("UserInfo", "e_guest_uid == 'b'", {}, {}))[0]);
    other->insertNewObject("UserInfo")->setValueForKey("f", "e_guest_uid");
    ASSERT_FALSE(other->save());
    // The row this context already holds keeps its values; the rows come and go as the file says.
    EXPECT_EQ(column(*context, "e_guest_uid"), (Texts{std::nullopt, "d", "f"}));
    // A single read is enough to catch up with all of that.
    EXPECT_EQ(store.fileReads(), reads + 1);
    // A fresh context holds no rows from before, so it shows "e" where the older one still shows
    // "d".
    EXPECT_EQ(column(*open(), "e_guest_uid"), (Texts{std::nullopt, "e", "f"}));
}

TEST_F(SqliteRecordStoreTest, ANewAttributeIsAddedToAnExistingStore) {
    {
        // The inner block closes the store with one attribute before it is opened with three, as
        // happens when an updated app meets an older file.
        auto context = open(model({"e_guest_uid"}));
        context->insertNewObject("UserInfo")->setValueForKey("a", "e_guest_uid");
        ASSERT_FALSE(context->save());
    }
    auto migrated = open(model({"e_guest_uid", "e_vsid", "e_callback_url"}));
    // The old row is still there and reads as never set in the added column.
    EXPECT_EQ(column(*migrated, "e_callback_url"), Texts{std::nullopt});
    (*migrated->fetch("UserInfo", std::nullopt, {}, {}))[0]->setValueForKey("page", "e_callback_url");
    ASSERT_FALSE(migrated->save());
    EXPECT_EQ(column(*open(model({"e_guest_uid", "e_vsid", "e_callback_url"})), "e_callback_url"),
              Texts{"page"});
}

TEST_F(SqliteRecordStoreTest, AFileThatIsNoDatabaseIsSetAsideAndMadeAfresh) {
    const std::string junk = "this is not a database, but it is long enough to look like a header........";
    ASSERT_TRUE(Files::writeAtomically(path(), junk));
    auto context = open();
    ASSERT_TRUE(context);
    EXPECT_TRUE(column(*context, "e_guest_uid").empty());
    EXPECT_EQ(Files::read(path() + ".corrupt"), junk);
    // A row without any value is enough to show that the new file takes a save.
    context->insertNewObject("UserInfo");
    EXPECT_FALSE(context->save());
}

// A store whose header is sound but whose pages are not opens without error and then fails its reads and
// saves for good; the quick check at open finds it, and it is set aside like a file that is no database.
TEST_F(SqliteRecordStoreTest, ADamagedStoreIsFoundAtOpenSetAsideAndMadeAfresh) {
    // The damages are counted in pages of 4096 bytes, and each leaves the first page with the
    // header whole. The file is cut to one page or to three, its second page is overwritten, or
    // its fourth page, from byte 12288 on, is zeroed.
    const auto damages = std::vector<std::pair<const char*, std::function<void(std::string&)>>>{
        {"cut to 4 KiB", [](std::string& bytes) { bytes.resize(4096); }},
        {"cut to 3 pages", [](std::string& bytes) { bytes.resize(3 * 4096); }},
        {"a page of junk", [](std::string& bytes) { bytes.replace(4096, 4096, std::string(4096, '\x5a')); }},
        {"a page zeroed", [](std::string& bytes) { bytes.replace(3 * 4096, 4096, std::string(4096, '\0')); }},
    };
    for (const auto& [damage, change] : damages) {
        SCOPED_TRACE(damage);
        // Removes the store and the file set aside in the previous round, so each damage starts
        // from nothing.
        std::filesystem::remove_all(folder / "Documents");
        {
            auto context = open();
            // 200 values of 100 bytes make 20000 bytes, more than the 16384 bytes of the four
            // pages that the damages need.
            for (int i = 0; i < 200; ++i)
                context->insertNewObject("UserInfo")
                    ->setValueForKey(std::string(100, 'a' + i % 26), "e_vsid");
            ASSERT_FALSE(context->save());
        }
        // The block above has closed the store. SQLite moves the log into the main file when its
        // last connection closes, so the bytes read here are the whole store.
        auto bytes = Files::read(path());
        ASSERT_TRUE(bytes && bytes->size() > 4 * 4096) << "the store has the pages to damage";
        change(*bytes);
        ASSERT_TRUE(Files::writeAtomically(path(), *bytes));
        auto context = open();
        ASSERT_TRUE(context);
        EXPECT_TRUE(column(*context, "e_guest_uid").empty());
        // Compared inside EXPECT_TRUE, so a mismatch prints the note and not many kilobytes of
        // binary data.
        EXPECT_TRUE(Files::read(path() + ".corrupt") == bytes) << "the damaged file is kept aside";
        context->insertNewObject("UserInfo")->setValueForKey("fresh", "e_guest_uid");
        EXPECT_FALSE(context->save());
        EXPECT_EQ(column(*open(), "e_guest_uid"), Texts{"fresh"});
    }
}

TEST_F(SqliteRecordStoreTest, AFolderWhereTheStoreBelongsIsSetAside) {
    ASSERT_TRUE(Files::makeDirectories(path() + "/inside"));
    auto context = open();
    ASSERT_TRUE(context);
    EXPECT_TRUE(column(*context, "e_guest_uid").empty());
    // The folder inside proves that the whole tree was moved and not just an empty folder of the
    // same name.
    EXPECT_TRUE(std::filesystem::is_directory(path() + ".corrupt/inside"));
}

TEST_F(SqliteRecordStoreTest, OtherFailuresAreErrorResults) {
    ASSERT_TRUE(Files::writeAtomically(folder / "plainfile", "x"));
    // The parent of this path is an ordinary file, so the store's folder cannot be made. The
    // result then carries an error with a message and no context.
    auto blocked = opener.open(folder / "plainfile/UserInfoModel.sqlite", model());
    EXPECT_FALSE(blocked.context);
    ASSERT_TRUE(blocked.error);
    EXPECT_FALSE(blocked.error->message.empty());

    // The entity name becomes a quoted table name in SQL, so a name that itself contains a quote
    // is refused with an error.
    auto badName = opener.open(path(), RecordModel{"M", {{"User\"Info", {"a"}}}});
    EXPECT_FALSE(badName.context);
    EXPECT_TRUE(badName.error);
}

}  // namespace
