#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "platform/fake/FakePlatform.h"

namespace platform::fake {

// The base of every unit-test fixture: a fresh FakePlatform per test, with the repository's resources.
// A fixture that needs another device passes its options: `MyTest() : FakePlatformTest(tabletOptions()) {}`.
class FakePlatformTest : public ::testing::Test {
  protected:
    static FakePlatformOptions defaultOptions() {
        FakePlatformOptions options;
        options.resourcesDirectory = QUARLO_RESOURCES_DIR;
        return options;
    }

    FakePlatformTest() : FakePlatformTest(defaultOptions()) {}
    explicit FakePlatformTest(FakePlatformOptions options) : fakes(std::move(options)) {}

    FakeRunLoop& loop() { return fakes.runLoop(); }
    FakeUrlLoader& loader() { return fakes.urlLoader(); }
    FakeCookieStorage& cookies() { return fakes.cookieStorage(); }
    FakeUserDefaults& defaults() { return fakes.userDefaults(); }
    FakeRecordStoreOpener& records() { return fakes.recordStoreOpener(); }
    AlertCenter& alerts() { return fakes.alertCenter(); }

    FakePlatform fakes;
};

}  // namespace platform::fake
