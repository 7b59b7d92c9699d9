/*
 * Checks when the user defaults reach their JSON file and what a later object reads back from it.
 * A change stays in memory until the run loop is idle, synchronize is called or the object is
 * destroyed; each of these writes the whole file. Flushing to the disk is a separate step that
 * synchronize leaves to a worker, so the tests wait for it before they count flushes. Objects made
 * by open() share one folder and one loop, which lets a second one stand for the next start of the
 * app.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUserDefaults.h"
#include "support/TempFolder.h"

using namespace platform;
using Value = UserDefaults::Value;

namespace {

class LinuxUserDefaultsTest : public ::testing::Test {
  protected:
    std::unique_ptr<LinuxUserDefaults> open() {
        return std::make_unique<LinuxUserDefaults>(folder.path(), loop);
    }
    std::string file() const { return folder / "UserDefaults.json"; }

    testsupport::TempFolder folder;
    LinuxRunLoop loop;
};

TEST_F(LinuxUserDefaultsTest, ValuesSurviveAReopenInTheirOrderWithoutSynchronize) {
    auto defaults = open();
    defaults->setString("udSnsId", "123");
    defaults->setBool("udHasFirstRun", true);
    defaults->setObject("count", Value(3));
    defaults->setObject("list", Value::array({"a", 1}));
    // Setting a key again keeps its place: udSnsId stays first in the file, with the new value.
    defaults->setString("udSnsId", "456");
    defaults->removeObjectForKey("count");
    // A null is not stored, so list2 is missing from the text compared below.
    defaults->setObject("list2", Value(nullptr));
    // The write after a change comes on a later turn, before anyone calls synchronize.
    EXPECT_FALSE(Files::read(file()));
    ASSERT_TRUE(loop.runUntilIdle(5));
    EXPECT_EQ(Value::parse(*Files::read(file())).dump(),
              R"({"udSnsId":"456","udHasFirstRun":true,"list":["a",1]})");
    EXPECT_EQ(testsupport::modeOf(file()), 0600);

    // No turn of the loop follows this change, so it can reach the file only when the object is
    // destroyed.
    defaults->setString("late", "x");
    defaults.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->stringForKey("udSnsId"), "456");
    EXPECT_TRUE(reopened->boolForKey("udHasFirstRun"));
    EXPECT_EQ(reopened->stringForKey("late"), "x");
    EXPECT_FALSE(reopened->objectForKey("count"));
}

// The file is replaced by a rename on every write, so a new inode number tells that a write happened.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    // 0 stands for a file that cannot be examined, for example one not yet written.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(LinuxUserDefaultsTest, ABurstOfChangesIsWrittenOnceTheLoopIdles) {
    auto defaults = open();
    defaults->setString("a", "1");
    std::vector<bool> writtenDuringTheBurst;
    loop.post([&] {
        defaults->setString("b", "2");
        writtenDuringTheBurst.push_back(Files::read(file()).has_value());
        // Posted from inside the running task, so work is already waiting when that task ends and
        // the loop is not idle between the two changes. Both tasks must therefore find no file
        // yet.
        loop.post([&] {
            defaults->setString("c", "3");
            writtenDuringTheBurst.push_back(Files::read(file()).has_value());
        });
    });
    ASSERT_TRUE(loop.runUntilIdle(5));
    EXPECT_EQ(writtenDuringTheBurst, (std::vector<bool>{false, false}));
    EXPECT_EQ(Value::parse(*Files::read(file())).dump(), R"({"a":"1","b":"2","c":"3"})");
}

TEST_F(LinuxUserDefaultsTest, SynchronizeWritesAtOnceAndHasOnlyWhatTheDiskLacksFlushed) {
    auto defaults = open();
    defaults->setString("a", "1");
    ASSERT_TRUE(defaults->synchronize());
    // Written and renamed before synchronize returns; only the flush is left to the worker.
    EXPECT_EQ(Value::parse(*Files::read(file())).dump(), R"({"a":"1"})");
    ASSERT_TRUE(defaults->waitUntilFlushed());
    EXPECT_EQ(defaults->diskFlush().flushes(), 1);
    const ino_t synchronized = inodeOf(file());
    // The write waiting for the idle loop finds nothing left to do, and a second call neither writes nor
    // flushes.
    ASSERT_TRUE(loop.runUntilIdle(5));
    EXPECT_TRUE(defaults->synchronize());
    ASSERT_TRUE(defaults->waitUntilFlushed());
    EXPECT_EQ(inodeOf(file()), synchronized);
    EXPECT_EQ(defaults->diskFlush().flushes(), 1);

    // A change written on the idle loop is not flushed; synchronize has the file flushed as it stands.
    defaults->setString("b", "2");
    ASSERT_TRUE(loop.runUntilIdle(5));
    const ino_t idleWrite = inodeOf(file());
    EXPECT_NE(idleWrite, synchronized);
    EXPECT_EQ(defaults->diskFlush().flushes(), 1);
    EXPECT_TRUE(defaults->synchronize());
    ASSERT_TRUE(defaults->waitUntilFlushed());
    EXPECT_EQ(inodeOf(file()), idleWrite);
    EXPECT_EQ(defaults->diskFlush().flushes(), 2);
    EXPECT_EQ(Value::parse(*Files::read(file())).dump(), R"({"a":"1","b":"2"})");
}

TEST_F(LinuxUserDefaultsTest, ACorruptFileIsSetAsideAndTheDefaultsStartEmpty) {
    // The three texts are JSON cut short, valid JSON that is no object, and bytes that are not
    // UTF-8. None of them can serve as defaults.
    for (const std::string& broken : std::vector<std::string>{"{\"udSnsId\": \"12", "[1, 2]", "\xff\xfe"}) {
        ASSERT_TRUE(Files::writeAtomically(file(), broken));
        auto defaults = open();
        EXPECT_FALSE(defaults->objectForKey("udSnsId"));
        // The name is the same in each round, so a newly broken file replaces the one set aside
        // before it.
        EXPECT_EQ(Files::read(file() + ".corrupt"), broken);
        defaults->setString("udSnsId", "7");
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(open()->stringForKey("udSnsId"), "7");
    }
}

TEST_F(LinuxUserDefaultsTest, RegisteredDefaultsAnswerButAreNeverStored) {
    auto defaults = open();
    defaults->registerDefaults({{"UserAgent", Value("agent")}, {"volume", Value(1)}});
    // A second registration adds to the first: volume changes from 1 to 2, while UserAgent keeps
    // its value. The number is then read back as the text "2".
    defaults->registerDefaults({{"volume", Value(2)}});
    EXPECT_EQ(defaults->stringForKey("UserAgent"), "agent");
    EXPECT_EQ(defaults->stringForKey("volume"), "2");
    defaults->setString("UserAgent", "stored");
    EXPECT_EQ(defaults->stringForKey("UserAgent"), "stored");
    // Removing the stored value uncovers the registered one again.
    defaults->removeObjectForKey("UserAgent");
    EXPECT_EQ(defaults->stringForKey("UserAgent"), "agent");
    EXPECT_TRUE(defaults->synchronize());
    // With the stored value removed nothing is left to write, although two defaults are still
    // registered. A new object therefore knows neither of them.
    EXPECT_EQ(*Files::read(file()), "{}");
    EXPECT_FALSE(open()->objectForKey("UserAgent"));
}

}  // namespace
