/*
 * Starts the whole platform in a temporary folder and checks what it sets up around itself.
 * Constructing it installs the services that current() hands out, creates the folders below the
 * data root and clears leftovers of interrupted writes; destroying it takes the services away
 * again.
 */
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/UrlLoader.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/linux/LinuxDeviceIdStore.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxWebEngine.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

using namespace platform;

TEST(LinuxPlatform, InstallsWiredServicesBelowTheDataRoot) {
    testsupport::TempFolder folder;
    testsupport::TestServer server;
    server.on("/login", [](SoupServerMessage* message, const auto&) {
        testsupport::TestServer::respond(message, 200, "ok", {{"Set-Cookie", "sid=1"}});
    });
    {
        // The platform lives only inside this block, so the check after it can see that the
        // services are gone.
        LinuxPlatformOptions options;
        options.dataRoot = folder / "data";
        options.fastClock = true;
        LinuxPlatform linuxPlatform(options);
        Services& installed = current();
        EXPECT_EQ(installed.runLoop, &linuxPlatform.runLoop());
        EXPECT_EQ(installed.paths.preferencesDirectory, folder / "data/Library/Preferences");
        EXPECT_EQ(testsupport::modeOf(folder / "data/Documents"), 0700);
        // No folder for the identifiers was given, so they go beside the data root instead of
        // inside it.
        EXPECT_EQ(linuxPlatform.deviceIdStore().path(), folder / "device/DeviceIds.json");
        EXPECT_EQ(installed.webEngine->evaluateScriptInHiddenWebView("navigator.userAgent"),
                  LinuxWebEngine::kEngineUserAgent);

        // The loader's session and the installed cookie storage share one jar.
        UrlRequest request;
        request.url = server.url("/login");
        bool done = false;
        installed.urlLoader->sendAsynchronous(request, [&](auto, Bytes, auto) { done = true; });
        ASSERT_TRUE(linuxPlatform.runLoop().runUntil([&] { return done; }, 10));
        // The size is asserted first because front() on an empty list would be undefined.
        ASSERT_EQ(installed.cookieStorage->cookies().size(), 1u);
        EXPECT_EQ(installed.cookieStorage->cookies().front().value, "1");
    }
    EXPECT_EQ(current().runLoop, nullptr);
}

// Writes that a crash cut short leave their temporary files; the next start removes them from every folder
// the platform writes that way, and leaves everything else alone.
TEST(LinuxPlatform, RemovesTheTemporaryFilesOfInterruptedWritesAtStart) {
    testsupport::TempFolder folder;
    // Each name is that of a file the platform writes, then a dot and six letters or digits.
    const std::vector<std::string> litter = {
        "data/Library/Preferences/UserDefaults.json.Xa3b9Q",
        "data/Library/Preferences/CookieOrder.json.000aZz",
        "data/Documents/UserInfoModel.sqlite.k2LmN0",
        "data/Library/Caches/downloads/settings.txt.Qw3rTy",
        "ids/DeviceIds.json.a1b2c3",
    };
    // These come close to the pattern without matching it: "corrupt", for one, has seven letters.
    // The finished files themselves stay as well.
    const std::vector<std::string> kept = {
        "data/Library/Preferences/Cookies.sqlite",
        "data/Library/Preferences/UserDefaults.json.corrupt",
        "data/Library/Preferences/tracking.jsonl",
        "data/Library/Caches/downloads/settings_list.txt",
        "data/Pictures/IMG_0001.png",
        "ids/DeviceIds.json",
    };
    for (const auto& name : litter)
        ASSERT_TRUE(Files::writeAtomically(folder / name, "half"));
    for (const auto& name : kept)
        ASSERT_TRUE(Files::writeAtomically(folder / name, "{}"));
    LinuxPlatformOptions options;
    options.dataRoot = folder / "data";
    // Set apart from the data root to show that a folder chosen by option is cleaned too.
    options.deviceIdDirectory = folder / "ids";
    // The cleaning is done by the time the constructor returns; the loop never runs in this test.
    LinuxPlatform linuxPlatform(options);
    for (const auto& name : litter)
        EXPECT_FALSE(g_file_test((folder / name).c_str(), G_FILE_TEST_EXISTS)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(g_file_test((folder / name).c_str(), G_FILE_TEST_EXISTS)) << name;
}
