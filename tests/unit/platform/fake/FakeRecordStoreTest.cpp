/*
 * Checks an in-memory record store with contexts, pending changes, simple predicates and faults
 * that can be switched on. The opener holds the saved rows, and each open gives a new context over
 * them. Inserts, edits and deletions stay in their context until save, so a test opens a second
 * context to see what was really stored. A fetch that cannot be carried out gives no list, which
 * differs from an empty list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/FakeRecordStoreOpener.h"

using namespace platform;
using platform::fake::FakeRecordStoreOpener;

namespace {

const char* const kStore = "Documents/Items.sqlite";

class FakeRecordStoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<RecordContext> open() {
        auto result = opener.open(kStore, model);
        // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(result.context);
        return std::move(result.context);
    }
    RecordPtr insert(RecordContext& context, std::optional<std::string> name,
                     std::optional<std::string> kind) {
        auto record = context.insertNewObject("Item");
        record->setValueForKey(name, "name");
        record->setValueForKey(kind, "kind");
        return record;
    }
    // The "name" of each fetched record, "<null>" for an unset one.
    static std::vector<std::string> names(const std::optional<std::vector<RecordPtr>>& records) {
        // A failed fetch and an empty result look the same here, so tests that need the difference
        // check the optional itself.
        std::vector<std::string> texts;
        for (const auto& record : records.value_or(std::vector<RecordPtr>{}))
            texts.push_back(record->valueForKey("name").value_or("<null>"));
        return texts;
    }

    // Both entities have "name", but only Item has "kind".
    RecordModel model{"Items", {{"Item", {"name", "kind"}}, {"Other", {"name"}}}};
    FakeRecordStoreOpener opener;
};

}  // namespace

TEST_F(FakeRecordStoreTest, ChangesArePendingUntilSaveAndAReopenSeesOnlySavedRows) {
    auto context = open();
    insert(*context, "a", "x");
    insert(*context, "b", "y");
    EXPECT_EQ(names(context->fetch("Item", {}, {}, {})), (std::vector<std::string>{"a", "b"}));
    // A second context over the same store sees none of the inserts, since they are not saved yet.
    EXPECT_TRUE(names(open()->fetch("Item", {}, {}, {})).empty());

    // save returns an error when it fails, so false means success.
    ASSERT_FALSE(context->save());
    auto rows = context->fetch("Item", {}, {}, {});
    rows->at(0)->setValueForKey("a2", "name");
    context->deleteObject(rows->at(1));
    insert(*context, "c", {});
    EXPECT_EQ(names(context->fetch("Item", {}, {}, {})), (std::vector<std::string>{"a2", "c"}));
    // The edit, the deletion and the new insert show only in the first context; the store still
    // has its two saved rows.
    EXPECT_EQ(names(open()->fetch("Item", {}, {}, {})), (std::vector<std::string>{"a", "b"}));

    rows.reset();  // the context keeps its changed records until it saves
    ASSERT_FALSE(context->save());
    EXPECT_EQ(names(open()->fetch("Item", {}, {}, {})), (std::vector<std::string>{"a2", "c"}));
    EXPECT_EQ(opener.savedRows(kStore, "Item").size(), 2u);
    // The first open and the three made for checking.
    EXPECT_EQ(opener.openCount(kStore), 4u);
}

TEST_F(FakeRecordStoreTest, OneLiveRecordPerRowAndNullIsNotEmptyText) {
    auto context = open();
    insert(*context, "", {});
    context->save();
    auto first = context->fetch("Item", {}, {}, {});
    auto second = context->fetch("Item", {}, {}, {});
    // Compares pointers: both fetches must give the same object for a row, so an edit through one
    // is seen through the other.
    EXPECT_EQ(first->at(0), second->at(0));
    EXPECT_EQ(first->at(0)->valueForKey("name"), std::optional<std::string>(""));
    EXPECT_EQ(first->at(0)->valueForKey("kind"), std::nullopt);
    // The temporary context is destroyed at the end of this statement, yet its records can still
    // be read below.
    auto reopened = open()->fetch("Item", {}, {}, {});
    EXPECT_EQ(reopened->at(0)->valueForKey("name"), std::optional<std::string>(""));
    EXPECT_EQ(reopened->at(0)->valueForKey("kind"), std::nullopt);
    first->at(0)->setValueForKey(std::nullopt, "name");
    EXPECT_EQ(first->at(0)->valueForKey("name"), std::nullopt);
}

TEST_F(FakeRecordStoreTest, PredicatesLimitsAndOffsetsSelectInStoreOrder) {
    auto context = open();
    insert(*context, "a", "x");
    insert(*context, "b", "y");
    insert(*context, "c", "x");
    insert(*context, {}, "x");
    context->save();
    insert(*context, "e", "x");  // pending inserts come last
    struct Case {
        std::optional<std::string> predicate;
        std::optional<int> limit, offset;
        std::vector<std::string> expected;
    };
    // A missing or empty predicate selects everything, and an unset name does not match ''. The
    // offset is applied after the predicate and before the limit: kind 'x' gives a, c, <null>, e;
    // skipping 1 and taking 2 leaves c, <null>. A limit of 0 means no limit, and an offset past
    // the end gives an empty list.
    const std::vector<Case> cases = {
        {std::nullopt, {}, {}, {"a", "b", "c", "<null>", "e"}},
        {"", {}, {}, {"a", "b", "c", "<null>", "e"}},
        {"kind == 'x'", {}, {}, {"a", "c", "<null>", "e"}},
        {"kind == \"x\" AND name == 'c'", {}, {}, {"c"}},
        {"kind=='x' and name=='a'", {}, {}, {"a"}},
        {"kind == 'x' && name == 'e'", {}, {}, {"e"}},
        {"name == ''", {}, {}, {}},
        {"name == 'it\\'s'", {}, {}, {}},
        {std::nullopt, 2, {}, {"a", "b"}},
        {std::nullopt, {}, 3, {"<null>", "e"}},
        {"kind == 'x'", 2, 1, {"c", "<null>"}},
        {std::nullopt, 0, {}, {"a", "b", "c", "<null>", "e"}},
        {std::nullopt, {}, 9, {}},
    };
    for (const auto& c : cases) {
        auto found = context->fetch("Item", c.predicate, c.limit, c.offset);
        // Tells an empty list, which several cases expect, from a fetch that failed.
        ASSERT_TRUE(found) << c.predicate.value_or("(none)");
        EXPECT_EQ(names(found), c.expected) << c.predicate.value_or("(none)");
    }
}

TEST_F(FakeRecordStoreTest, UnreadablePredicatesAndUnknownEntitiesGiveNone) {
    auto context = open();
    // In turn: no comparison, an unquoted value, an unsupported OR, an attribute the entity lacks,
    // a dangling AND and an open quote. Each gives no list, not an empty one.
    for (const char* bad : {"name", "name == x", "name == 'x' OR kind == 'y'", "missing == 'x'",
                            "name == 'x' AND", "name == 'unterminated"})
        EXPECT_FALSE(context->fetch("Item", std::string(bad), {}, {})) << bad;
    EXPECT_FALSE(context->fetch("Nothing", {}, {}, {}));
    EXPECT_EQ(context->insertNewObject("Nothing"), nullptr);
}

TEST_F(FakeRecordStoreTest, EntitiesAreKeptApartAndDeletingAPendingInsertDropsIt) {
    auto context = open();
    insert(*context, "item", {});
    auto other = context->insertNewObject("Other");
    other->setValueForKey("other", "name");
    auto dropped = insert(*context, "dropped", {});
    // The record was never saved, so deleting it cancels the insert and the save writes nothing
    // for it.
    context->deleteObject(dropped);
    context->save();
    EXPECT_EQ(names(context->fetch("Item", {}, {}, {})), (std::vector<std::string>{"item"}));
    EXPECT_EQ(names(context->fetch("Other", {}, {}, {})), (std::vector<std::string>{"other"}));
}

TEST_F(FakeRecordStoreTest, SwitchedFaultsFailOpenFetchAndSaveWithoutLosingWork) {
    opener.failOpen(RecordError{134100, "The model used to open the store is incompatible.", "{}"});
    auto failed = opener.open(kStore, model);
    EXPECT_FALSE(failed.context);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 134100);
    // Passing no error switches the fault off again, so the next open succeeds.
    opener.failOpen(std::nullopt);

    auto context = open();
    insert(*context, "kept", {});
    opener.failSave();
    // A true result is the error. The insert stays pending in the context, and the later save
    // without the fault writes it.
    EXPECT_TRUE(context->save());
    opener.failFetch();
    EXPECT_FALSE(context->fetch("Item", {}, {}, {}));
    opener.failFetch(false);
    opener.failSave(false);
    EXPECT_FALSE(context->save());
    EXPECT_EQ(names(open()->fetch("Item", {}, {}, {})), (std::vector<std::string>{"kept"}));
}

TEST_F(FakeRecordStoreTest, UsesOfAttributesTheEntityLacksAreCounted) {
    // The context is a temporary and is gone after this line, while the record stays usable.
    auto record = open()->insertNewObject("Item");
    record->setValueForKey("x", "e_typo");
    EXPECT_EQ(record->valueForKey("e_typo"), std::nullopt);
    // The write and the read count once each. The written value is not kept, so the read finds
    // nothing.
    EXPECT_EQ(opener.unknownAttributeUses(), 2u);
}
