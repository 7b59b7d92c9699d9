/*
 * Checks the object that installs a whole set of fakes as the program's current services for as
 * long as it lives. Construction fills the service table and creates a private folder tree;
 * destruction runs teardown callbacks and program state resets, then empties the table and removes
 * the folders. Other tests cover device options, adding further fakes, chained requests through
 * the run loop and the counters of the small fakes. The last one checks the shared test fixture
 * built on the same object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ProgramState.h"
#include "platform/UrlCache.h"
#include "platform/fake/FakePlatform.h"
#include "support/FakePlatformTest.h"

using namespace platform;
using namespace platform::fake;

namespace {

FakePlatformOptions withRepositoryResources() {
    FakePlatformOptions options;
    options.resourcesDirectory = QUARLO_RESOURCES_DIR;
    return options;
}

}  // namespace

TEST(FakePlatform, InstallsEveryCoreFakeAndAPrivateFolderTree) {
    FakePlatform fakes(withRepositoryResources());
    const Services& services = platform::current();
    EXPECT_EQ(services.runLoop, &fakes.runLoop());
    EXPECT_EQ(services.urlLoader, &fakes.urlLoader());
    EXPECT_EQ(services.cookieStorage, &fakes.cookieStorage());
    EXPECT_EQ(services.userDefaults, &fakes.userDefaults());
    EXPECT_EQ(services.recordStoreOpener, &fakes.recordStoreOpener());
    EXPECT_EQ(services.deviceIdStore, &fakes.deviceIdStore());
    EXPECT_EQ(services.urlCache, &fakes.urlCache());
    EXPECT_EQ(services.webEngine, &fakes.webEngine());
    EXPECT_EQ(services.alertCenter, &fakes.alertCenter());
    EXPECT_EQ(services.notificationCenter, &fakes.notificationCenter());
    // These four are writable places, so each must exist inside the private root. The resources
    // directory is left out because it points into the repository.
    for (const auto& folder : {services.paths.documentsDirectory, services.paths.cachesDirectory,
                               services.paths.preferencesDirectory, services.paths.picturesDirectory}) {
        EXPECT_TRUE(folder.starts_with(fakes.rootDirectory())) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    EXPECT_TRUE(std::filesystem::exists(services.paths.resourcesDirectory + "/UserInfoModel.momd.json"));
    EXPECT_EQ(services.deviceProfile.timeZone, "Asia/Tokyo");
    // Nothing has advanced the loop yet, so its clock still shows the start time.
    EXPECT_DOUBLE_EQ(services.runLoop->now(), FakeRunLoop::kDefaultStartTime);
}

TEST(FakePlatform, FindsTheRepositoryResourcesWithoutBeingTold) {
    // No resources directory is set here, so the platform has to find it by itself.
    FakePlatform fakes;
    EXPECT_TRUE(std::filesystem::exists(fakes.paths().resourcesDirectory + "/UserInfoModel.momd.json"));
}

TEST(FakePlatform, GoingResetsProgramStateRemovesFoldersAndInstallsEmptyServices) {
    std::string root;
    // The counter and the order list live outside the inner block because the callbacks write to
    // them while the platform is being destroyed.
    int resets = 0;
    std::vector<std::string> order;
    {
        FakePlatform fakes(withRepositoryResources());
        // Copied so that the folder can be looked up after the platform is gone.
        root = fakes.rootDirectory();
        fakes.onTeardown([&] { order.push_back("teardown"); });
        // Resets run after the teardown callbacks but before the service table is emptied, so code
        // that cleans up in a reset can still use the services.
        ProgramState::onReset([&] {
            // Resets still find the services installed.
            order.push_back(platform::current().runLoop ? "reset with services" : "reset without services");
            ++resets;
        });
    }
    EXPECT_EQ(order, (std::vector<std::string>{"teardown", "reset with services"}));
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(platform::current().runLoop, nullptr);
    EXPECT_EQ(platform::current().urlLoader, nullptr);
    {
        // A second platform comes and goes to show two things: it gets a different root, and its
        // end does not run the earlier reset again.
        FakePlatform next(withRepositoryResources());
        EXPECT_NE(next.rootDirectory(), root);
    }
    EXPECT_EQ(resets, 1);  // a reset runs once, then it is forgotten
}

TEST(FakePlatform, DeviceOptionsChooseTheProfile) {
    FakePlatform fakes(
        withRepositoryResources().withDevice("tablet").withSystemVersion("7.1").withTimeZone("UTC"));
    const DeviceProfile& device = fakes.deviceProfile();
    EXPECT_EQ(device.idiom, DeviceIdiom::Tablet);
    EXPECT_EQ(device.screenSize, (Size{768, 1024}));
    EXPECT_EQ(device.systemVersion, "7.1");
    EXPECT_EQ(device.timeZone, "UTC");
}

namespace {
struct ExtraCache : UrlCache {
    // Points at a counter in the test, so calls made through the base class pointer can be seen
    // there.
    int* cleared;
    explicit ExtraCache(int* counter) : cleared(counter) {}
    void removeAllCachedResponses() override { ++*cleared; }
};
}  // namespace

TEST(FakePlatform, FurtherFakesAreProvidedIntoTheirSlotAndLiveAsLongAsThePlatform) {
    int cleared = 0;
    FakePlatform fakes(withRepositoryResources());
    // Builds the cache from the arguments after the slot, stores its address in that slot in place
    // of the standard fake, and returns a reference to it. The platform owns the object, and the
    // counter is declared first so that it outlives both.
    auto& extra = fakes.provide<ExtraCache>(&Services::urlCache, &cleared);
    platform::current().urlCache->removeAllCachedResponses();
    EXPECT_EQ(&extra, platform::current().urlCache);
    EXPECT_EQ(cleared, 1);
}

TEST(FakePlatform, RunUntilIdleDeliversRoutedAnswersAcrossChainedRequests) {
    FakePlatform fakes(withRepositoryResources());
    FakeUrlAnswer answer;
    answer.body = "ok";
    // The route matches by prefix, so this one answer serves both /1 and /2.
    fakes.urlLoader().route("http://game.test/", answer);
    std::vector<std::string> bodies;
    UrlRequest first;
    first.url = "http://game.test/1";
    fakes.urlLoader().sendAsynchronous(first, [&](auto, Bytes body, auto) {
        bodies.push_back(body);
        UrlRequest second;
        second.url = "http://game.test/2";
        // Sent from inside the first answer, so it is queued while the loop is already running.
        // runUntilIdle must go on until such new work is done as well, or only one "ok" would
        // arrive.
        platform::current().urlLoader->sendAsynchronous(second,
                                                        [&](auto, Bytes b, auto) { bodies.push_back(b); });
    });
    fakes.runUntilIdle();
    EXPECT_EQ(bodies, (std::vector<std::string>{"ok", "ok"}));
}

TEST(FakePlatform, SmallFakesCountWhatTheSystemAsked) {
    FakePlatform fakes(withRepositoryResources());
    auto& engine = fakes.webEngine();
    EXPECT_EQ(engine.evaluateScriptInHiddenWebView("navigator.userAgent"), FakeWebEngine::kEngineUserAgent);
    // Replaces the engine's own user agent in later evaluations. Registering is not counted as
    // one, so the count below is 2.
    engine.registerDefaultUserAgent("registered");
    EXPECT_EQ(engine.evaluateScriptInHiddenWebView("navigator.userAgent"), "registered");
    EXPECT_EQ(engine.registeredUserAgent(), "registered");
    EXPECT_EQ(engine.hiddenEvaluationCount(), 2u);

    auto& ids = fakes.deviceIdStore();
    EXPECT_EQ(ids.identifierFor("com.example", "key"), FakeDeviceIdStore::kDefaultIdentifier);
    // A failing store gives no identifier at all, not an empty one.
    ids.setFailing(true);
    EXPECT_EQ(ids.identifierFor("com.example", "key"), std::nullopt);

    auto& defaults = fakes.userDefaults();
    // Registered defaults answer reads but are not stored, so storedKeys lists only the key that
    // was set.
    defaults.registerDefaults({{"registered", true}});
    defaults.setString("stored", "1");
    EXPECT_TRUE(defaults.boolForKey("registered"));
    EXPECT_EQ(defaults.storedKeys(), (std::vector<std::string>{"stored"}));
    defaults.synchronize();
    EXPECT_EQ(defaults.synchronizeCount(), 1u);

    fakes.urlCache().removeAllCachedResponses();
    EXPECT_EQ(fakes.urlCache().clearCount(), 1u);
}

namespace {
class SupportFixture : public FakePlatformTest {};
}  // namespace

TEST_F(SupportFixture, GivesAFreshInstalledPlatformWithTheRepositoryResources) {
    // The helpers must return the very objects that are installed, or a test would prepare a fake
    // that the code under test never uses. The empty defaults and cookies show that nothing
    // carries over from another test.
    EXPECT_EQ(&loop(), platform::current().runLoop);
    EXPECT_EQ(&loader(), platform::current().urlLoader);
    EXPECT_EQ(&records(), platform::current().recordStoreOpener);
    EXPECT_TRUE(defaults().storedKeys().empty());
    EXPECT_TRUE(cookies().cookies().empty());
    EXPECT_EQ(fakes.paths().resourcesDirectory, QUARLO_RESOURCES_DIR);
}
