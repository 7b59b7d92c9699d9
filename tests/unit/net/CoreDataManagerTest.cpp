/*
 * Exercises the manager of one model against the fake record store, comparing what the manager
 * selects with the rows the fake holds as saved. The store is opened on first use and the outcome,
 * good or bad, is kept for the run. Inserts and deletions stay pending until save, which returns
 * an error on failure and nothing on success, so EXPECT_FALSE on a save means that it worked. A
 * select likewise gives no value on failure, but an empty list when nothing matches.
 */
#include <gtest/gtest.h>

#include "net/CoreDataManager.h"
#include "platform/ProgramState.h"
#include "support/FakePlatformTest.h"

using platform::RecordError;
using platform::fake::FakePlatformOptions;
using platform::fake::FakePlatformTest;

namespace {

class CoreDataManagerTest : public FakePlatformTest {
  protected:
    // Declaring the constructor with options removes the implicit default one, which TEST_F needs.
    CoreDataManagerTest() = default;
    explicit CoreDataManagerTest(FakePlatformOptions options) : FakePlatformTest(std::move(options)) {}

    // Looks the manager up on each call instead of keeping a reference, which would dangle after
    // ProgramState::reset.
    CoreDataManager& store() { return CoreDataManager::getInstance("UserInfoModel"); }
    std::string storePath() { return fakes.paths().documentsDirectory + "/UserInfoModel.sqlite"; }
    // A failed select also counts as 0, so a test that must tell the two apart checks the select
    // itself.
    size_t rowCount() {
        auto rows = store().selectWhere("UserInfo", std::nullopt);
        return rows ? rows->size() : 0;
    }
    // Leaves the record unsaved, and needs a store that opens, because newEntity gives null
    // otherwise.
    void insertGuest(const std::string& guestUid) {
        store().newEntity("UserInfo")->setValueForKey(guestUid, "e_guest_uid");
    }
};

}  // namespace

TEST_F(CoreDataManagerTest, OneManagerPerModelOpensItsStoreOnceInTheDocumentsDirectory) {
    EXPECT_EQ(&store(), &CoreDataManager::getInstance("UserInfoModel"));
    EXPECT_EQ(records().openCount(storePath()), 0u);  // making the manager opens nothing
    // Two selects, so that a manager opening its store on every call would show a count of 2.
    store().selectWhere("UserInfo", std::nullopt);
    store().selectWhere("UserInfo", std::nullopt);
    EXPECT_EQ(records().openCount(storePath()), 1u);
    EXPECT_EQ(store().managedObjectContext(), store().persistentStoreCoordinator());
    ASSERT_NE(store().managedObjectModel(), nullptr);
    EXPECT_NE(store().managedObjectModel()->entity("UserInfo"), nullptr);
    EXPECT_EQ(store().managedObjectModel()->entity("UserInfo")->attributes.size(), 10u);
}

TEST_F(CoreDataManagerTest, InsertsSelectsAndDeletesTheUserRecord) {
    ASSERT_TRUE(store().selectWhere("UserInfo", std::nullopt));
    EXPECT_EQ(rowCount(), 0u);

    auto record = store().newEntity("UserInfo");
    ASSERT_NE(record, nullptr);
    // One attribute is set to an empty string and the others are left alone, to show below that
    // the two states stay distinct.
    record->setValueForKey("", "e_vsid");
    EXPECT_FALSE(store().save());
    ASSERT_EQ(records().savedRows(storePath(), "UserInfo").size(), 1u);

    // An empty predicate selects everything. The record pointer is copied out here, before the
    // returned list goes away.
    auto row = store().selectWhere("UserInfo", "")->front();
    EXPECT_EQ(row->valueForKey("e_vsid"), "");                 // written as ""
    EXPECT_EQ(row->valueForKey("e_guest_uid"), std::nullopt);  // never written

    store().deleteRecord(row);
    // The deletion too reaches the file only through a save.
    EXPECT_FALSE(store().save());
    EXPECT_EQ(rowCount(), 0u);
    EXPECT_TRUE(records().savedRows(storePath(), "UserInfo").empty());
}

TEST_F(CoreDataManagerTest, SelectsWithAPredicateALimitAndAnOffset) {
    for (const char* guest : {"a", "b", "c"})
        insertGuest(guest);
    store().save();
    struct Case {
        std::optional<std::string> predicate;
        std::optional<int> limit;
        std::optional<int> offset;
        std::vector<std::string> guests;
    };
    // Without a sort order the rows are expected as inserted. The offset applies before the limit:
    // skipping two of a, b, c and taking one gives c, whereas the other order would give nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {"a", "b", "c"}},
        {"", std::nullopt, std::nullopt, {"a", "b", "c"}},
        {"e_guest_uid == 'b'", std::nullopt, std::nullopt, {"b"}},
        {std::nullopt, 2, std::nullopt, {"a", "b"}},
        {std::nullopt, std::nullopt, 1, {"b", "c"}},
        {std::nullopt, 1, 2, {"c"}},
    };
    for (const auto& c : cases) {
        auto rows = store().selectWhereLimitOffset("UserInfo", c.predicate, c.limit, c.offset);
        ASSERT_TRUE(rows);
        std::vector<std::string> guests;
        // An unset attribute becomes "?", so it shows up as a mismatch instead of an exception.
        for (const auto& row : *rows)
            guests.push_back(row->valueForKey("e_guest_uid").value_or("?"));
        EXPECT_EQ(guests, c.guests) << c.predicate.value_or("(none)");
    }
    EXPECT_FALSE(store().selectWhere("NoSuchEntity", std::nullopt));
    records().failFetch();
    EXPECT_FALSE(store().selectWhere("UserInfo", std::nullopt));
}

TEST_F(CoreDataManagerTest, AStoreThatCannotBeOpenedIsReportedOnceAndBehavesAsEmpty) {
    // Must precede the first use of the store, since the manager tries to open it just once.
    records().failOpen(RecordError{11, "file is not a database", "{path = UserInfoModel.sqlite}"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store().selectWhere("UserInfo", std::nullopt));
    EXPECT_EQ(store().newEntity("UserInfo"), nullptr);
    // Saving is an error even though nothing is pending, and deleting a null record is accepted.
    EXPECT_TRUE(store().save());
    store().deleteRecord(nullptr);
    // The opener is fine again, but the run keeps the failed store rather than retrying on every call.
    records().failOpen(std::nullopt);
    EXPECT_FALSE(store().selectWhere("UserInfo", std::nullopt));
    const std::string log = testing::internal::GetCapturedStderr();
    // Comparing the whole text proves that the five calls above wrote a single line between them.
    EXPECT_EQ(log, "Unresolved error file is not a database (code 11), {path = UserInfoModel.sqlite}\n");
}

TEST_F(CoreDataManagerTest, AFailedSaveIsReturnedAndKeepsTheWorkPending) {
    insertGuest("a");
    records().failSave();
    EXPECT_TRUE(store().save());
    EXPECT_TRUE(records().savedRows(storePath(), "UserInfo").empty());
    // The record is not inserted again, so the row found below is the one that the failed save
    // left pending.
    records().failSave(false);
    EXPECT_FALSE(store().save());
    EXPECT_EQ(records().savedRows(storePath(), "UserInfo").size(), 1u);
}

TEST_F(CoreDataManagerTest, ARestartSeesWhatWasSaved) {
    insertGuest("kept");
    store().save();
    platform::ProgramState::reset();  // a new run: the registry and its managers are gone
    auto rows = store().selectWhere("UserInfo", std::nullopt);
    ASSERT_TRUE(rows && rows->size() == 1u);
    EXPECT_EQ(rows->front()->valueForKey("e_guest_uid"), "kept");
    // The fake's count outlives the reset: one opening for each run.
    EXPECT_EQ(records().openCount(storePath()), 2u);
}

namespace {

class CoreDataManagerWithoutModelTest : public CoreDataManagerTest {
  protected:
    // Points the resources at a directory that does not exist. This has to happen in the
    // constructor, as the platform takes its options there.
    CoreDataManagerWithoutModelTest()
        : CoreDataManagerTest(FakePlatformOptions().withResources(testing::TempDir() + "no-resources-here")) {
    }
};

}  // namespace

TEST_F(CoreDataManagerWithoutModelTest, AMissingModelIsReportedLikeAnUnopenableStore) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(store().managedObjectModel(), nullptr);
    EXPECT_FALSE(store().selectWhere("UserInfo", std::nullopt));
    EXPECT_TRUE(store().save());
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the prefix and the number of lines are checked, and the three calls above must share
    // that one line.
    EXPECT_TRUE(log.starts_with("Unresolved error ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_FALSE(records().hasStore(storePath()));
}
