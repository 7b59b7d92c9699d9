/*
 * Checks that base addresses set through AppDelegate's static override reach the delegate, the
 * download screen and the launch requests, and that resetting the program state restores the
 * build's own. Both tests set the override before constructing the delegate, run a first launch
 * and then inspect the addresses the fake loader recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/AppDelegate.h"
#include "platform/ProgramState.h"
#include "title/MaterialDLViewController.h"
#include "unit/title/StartupTestFixture.h"

namespace {

// The two ports differ, so a mix-up of platform and site shows. The platform address ends with a
// slash and the site address does not.
constexpr const char* kOtherPlatform = "http://127.0.0.1:40000/";
constexpr const char* kOtherSite = "http://127.0.0.1:40001";

class AppDelegateOverrideTest : public startup_test::StartupTestFixture {
  protected:
    // A first run: the launch sends the version check at once and makes the download screen.
    void launchFirstRun(AppDelegate& delegate) {
        delegate.attachToHost(host());
        host().launch({});
        host().becomeActive();
    }
    std::vector<std::string> urls() {
        std::vector<std::string> sent;
        for (const auto& request : loader().requests())
            sent.push_back(request.request.url);
        return sent;
    }
};

TEST_F(AppDelegateOverrideTest, OverriddenBaseUrlsReachEveryLaunchRequestAndTheDownloadScreen) {
    AppDelegate::overrideBaseUrls(kOtherPlatform, kOtherSite);
    AppDelegate delegate;
    launchFirstRun(delegate);

    EXPECT_EQ(delegate.tvxPfUrl(), kOtherPlatform);
    EXPECT_EQ(delegate.siteUrl(), kOtherSite);
    ASSERT_NE(delegate.materialDLViewController(), nullptr);
    EXPECT_EQ(delegate.materialDLViewController()->tvxPfUrl(), kOtherPlatform);
    EXPECT_EQ(delegate.materialDLViewController()->siteUrl(), kOtherSite);
    const auto sent = urls();
    // Without this check the loop below would pass when nothing was sent.
    ASSERT_FALSE(sent.empty());
    // Searching backwards from position 0 can match only at the start, so 0 means the address
    // begins with the platform's.
    for (const auto& url : sent)
        EXPECT_EQ(url.rfind(kOtherPlatform, 0), 0u) << url << " went to another server";
}

TEST_F(AppDelegateOverrideTest, ResetProgramStateBringsBackTheBuildsBaseUrls) {
    AppDelegate::overrideBaseUrls(kOtherPlatform, kOtherSite);
    // The reset comes after the override and before the delegate exists, so the launch can show
    // the override's address only if the reset failed to clear it.
    platform::ProgramState::reset();
    AppDelegate delegate;
    launchFirstRun(delegate);

    EXPECT_EQ(delegate.tvxPfUrl(), BuildSettings::kPlatformBaseUrl);
    EXPECT_EQ(delegate.siteUrl(), BuildSettings::kSiteBaseUrl);
    const auto sent = urls();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().rfind(BuildSettings::kPlatformBaseUrl, 0), 0u) << sent.front();
}

}  // namespace
