// The driver killed before every file operation of a first launch and a game start, as a phone kills an
// app without warning: each next launch must reach the game with the device identifier and the player of
// the killed run, the user record made whole, and no temporary file left behind. The kill points are
// shared among a few shards, so that ctest can run them side by side.

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "CrashSupport.h"

namespace crash {
namespace {

constexpr int kShards = 8;
// A run may take a few file operations more than the reference run (a write coalesced differently).
constexpr long long kSlack = 8;

class CrashSafetyTest : public ServerTest<int> {
  protected:
    // The launch after a kill; the reasons it fell short, none when it recovered.
    std::vector<std::string> recover(const Phone& phone, const std::vector<std::string>& killedIdentifiers) {
        std::vector<std::string> faults;
        const Launch next = launchToGame(server(), phone);
        if (next.exitStatus != 0)
            faults.push_back("the next launch did not end cleanly");
        if (!next.reached)
            faults.push_back("the next launch did not reach the game");
        const std::string id = phone.deviceId();
        if (id.empty())
            faults.push_back("no device identifier is kept");
        for (const auto& used : killedIdentifiers)
            if (used != id)
                faults.push_back("the killed run used the identifier " + used + ", the next launch has " +
                                 id);
        for (const auto& used : next.identifiers)
            if (used != id)
                faults.push_back("the next launch sent the identifier \"" + used + "\" beside " + id);
        const std::string player = guestUidOfDevice(id);
        if (next.player != player)
            faults.push_back("the game was reached as " + next.player.value_or("no player") + ", not as " +
                             player);
        if (phone.recordGuestUid() != player)
            faults.push_back("the user record holds " + phone.recordGuestUid().value_or("no guest id"));
        for (const auto& litter : phone.temporaryFiles())
            faults.push_back("left behind: " + litter);
        return faults;
    }
};

TEST_P(CrashSafetyTest, EveryKillLeavesAStateTheNextLaunchTakesIntoTheGame) {
    const int shard = GetParam();
    long long operations = 0;
    {
        Phone reference;
        const auto run = runFirstLaunchAndGameStart(server(), reference, std::nullopt);
        ASSERT_FALSE(run.killed);
        ASSERT_EQ(run.exitStatus, 0);
        operations = run.operations;
        ASSERT_GT(operations, 0) << "the shim counted no file operation";
        EXPECT_TRUE(recover(reference, {}).empty()) << "the run without a kill";
    }
    int tried = 0;
    int recovered = 0;
    for (long long killAt = shard + 1; killAt <= operations + kSlack; killAt += kShards) {
        Phone phone;
        const std::size_t mark = server().requests().size();
        const auto run = runFirstLaunchAndGameStart(server(), phone, killAt);
        if (!run.killed) {
            EXPECT_EQ(run.exitStatus, 0) << "the driver failed without a kill (kill point " << killAt << ")";
            continue;
        }
        ++tried;
        const auto faults = recover(phone, Sent(requestsSince(server(), mark)).identifiers());
        if (faults.empty()) {
            ++recovered;
            continue;
        }
        std::string all;
        for (const auto& fault : faults)
            all += "\n  " + fault;
        ADD_FAILURE() << "killed before " << run.killedAt << all;
    }
    std::printf(
        "crash shard %d of %d: %lld file operations in a first launch and game start; kills tried %d, "
        "recovered %d\n",
        shard, kShards, operations, tried, recovered);
    RecordProperty("operations", std::to_string(operations));
    RecordProperty("killsTried", tried);
    RecordProperty("killsRecovered", recovered);
    EXPECT_GT(tried, 0);
    EXPECT_EQ(recovered, tried);
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashSafetyTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace crash
