#include <gtest/gtest.h>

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
        LinuxPlatformOptions options;
        options.dataRoot = folder / "data";
        options.fastClock = true;
        LinuxPlatform linuxPlatform(options);
        Services& installed = current();
        EXPECT_EQ(installed.runLoop, &linuxPlatform.runLoop());
        EXPECT_EQ(installed.paths.preferencesDirectory, folder / "data/Library/Preferences");
        EXPECT_EQ(testsupport::modeOf(folder / "data/Documents"), 0700);
        EXPECT_EQ(linuxPlatform.deviceIdStore().path(), folder / "device/DeviceIds.json");
        EXPECT_EQ(installed.webEngine->evaluateScriptInHiddenWebView("navigator.userAgent"),
                  LinuxWebEngine::kEngineUserAgent);

        // The loader's session and the installed cookie storage share one jar.
        UrlRequest request;
        request.url = server.url("/login");
        bool done = false;
        installed.urlLoader->sendAsynchronous(request, [&](auto, Bytes, auto) { done = true; });
        ASSERT_TRUE(linuxPlatform.runLoop().runUntil([&] { return done; }, 10));
        ASSERT_EQ(installed.cookieStorage->cookies().size(), 1u);
        EXPECT_EQ(installed.cookieStorage->cookies().front().value, "1");
    }
    EXPECT_EQ(current().runLoop, nullptr);
}
