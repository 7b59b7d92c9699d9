#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/AlertCenter.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAppServices.h"
#include "platform/fake/FakeCookieStorage.h"
#include "platform/fake/FakeDeviceIdStore.h"
#include "platform/fake/FakePlatformOptions.h"
#include "platform/fake/FakeRecordStoreOpener.h"
#include "platform/fake/FakeRunLoop.h"
#include "platform/fake/FakeUrlCache.h"
#include "platform/fake/FakeUrlLoader.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWebEngine.h"

namespace platform::fake {

// The platform of a unit test: one fake of each core service, an alert centre, a notification centre
// and a private folder tree (documents, caches, preferences, pictures), all installed as the current
// services while it lives. When it goes it resets the program's state (ProgramState::reset), installs
// empty services and removes its folders, so no test leaks into the next. Make it first in a test.
class FakePlatform {
  public:
    using SetupHook = std::function<void(FakePlatform&)>;

    explicit FakePlatform(FakePlatformOptions options = {});
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeRunLoop& runLoop() { return *runLoop_; }
    FakeUrlLoader& urlLoader() { return *urlLoader_; }
    FakeCookieStorage& cookieStorage() { return *cookieStorage_; }
    FakeUserDefaults& userDefaults() { return *userDefaults_; }
    FakeRecordStoreOpener& recordStoreOpener() { return *recordStoreOpener_; }
    FakeDeviceIdStore& deviceIdStore() { return *deviceIdStore_; }
    FakeUrlCache& urlCache() { return *urlCache_; }
    FakeWebEngine& webEngine() { return *webEngine_; }
    AlertCenter& alertCenter() { return *alertCenter_; }
    NotificationCenter& notificationCenter() { return *notificationCenter_; }
    // The application-level fakes: host, bundle, audio, movie, local notifications, tracking, photos.
    FakeAppServices& app() { return *app_; }

    // The installed services themselves: a change here is seen by the system at once.
    Services& services() { return platform::current(); }
    const Paths& paths() { return services().paths; }
    DeviceProfile& deviceProfile() { return services().deviceProfile; }
    // The private folder that holds every folder of paths() except the resources.
    const std::string& rootDirectory() const { return root_; }

    // Keeps an object (a further fake) alive until the platform goes; extras go before the core fakes.
    template <typename T, typename... Args>
    T& make(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        extras_.push_back(object);
        return *object;
    }
    // Makes a further fake and installs it in its slot of the services:
    // `auto& host = fakes.provide<FakeApplicationHost>(&Services::applicationHost);`
    template <typename Fake, typename Interface, typename... Args>
    Fake& provide(Interface* Services::*slot, Args&&... args) {
        Fake& fake = make<Fake>(std::forward<Args>(args)...);
        services().*slot = &fake;
        return fake;
    }
    // Runs when the platform goes, newest first, before the program's state is reset.
    void onTeardown(std::function<void()> teardown) { teardowns_.push_back(std::move(teardown)); }
    // Runs at the end of every FakePlatform's construction, in the order added, for the rest of the
    // run: the way a support header gives every fixture a further fake.
    static void addSetupHook(SetupHook hook);

    // Answers routed requests and runs the loop until nothing more is due at the current instant;
    // returns the number of callbacks and answers.
    std::size_t runUntilIdle();
    // runUntilIdle, then the clock moves forward by the seconds, then runUntilIdle again. Requests
    // sent while the clock moves are routed at the end (unless the loader delivers automatically).
    std::size_t advance(double seconds);

  private:
    void makeFolders(const std::string& resources);

    std::string root_;
    std::unique_ptr<FakeRunLoop> runLoop_;
    std::unique_ptr<FakeCookieStorage> cookieStorage_;
    std::unique_ptr<FakeUrlLoader> urlLoader_;
    std::unique_ptr<FakeUserDefaults> userDefaults_;
    std::unique_ptr<FakeRecordStoreOpener> recordStoreOpener_;
    std::unique_ptr<FakeDeviceIdStore> deviceIdStore_;
    std::unique_ptr<FakeUrlCache> urlCache_;
    std::unique_ptr<FakeWebEngine> webEngine_;
    std::unique_ptr<AlertCenter> alertCenter_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<FakeAppServices> app_;
    std::vector<std::shared_ptr<void>> extras_;
    std::vector<std::function<void()>> teardowns_;
};

}  // namespace platform::fake
