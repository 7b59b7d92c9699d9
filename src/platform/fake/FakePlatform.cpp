#include "platform/fake/FakePlatform.h"

#include "platform/ui/Animator.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/ProgramState.h"

namespace platform::fake {

namespace {

std::vector<FakePlatform::SetupHook>& setupHooks() {
    static std::vector<FakePlatform::SetupHook> hooks;
    return hooks;
}

// The resources folder of the repository this file was built from; test programs pass their own.
std::string repositoryResources() {
    const std::filesystem::path source(__FILE__);
    return (source.parent_path() / "../../../resources").lexically_normal().string();
}

std::string makeTemporaryRoot() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "quarlo-fake-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        return pattern;
    // A root must exist in any case, or the folders below it would land at the top of the file system.
    static std::atomic<int> counter{0};
    auto fallback = base / ("quarlo-fake-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(fallback, error);
    return fallback.string();
}

}  // namespace

FakePlatform::FakePlatform(FakePlatformOptions options)
    : root_(makeTemporaryRoot()),
      runLoop_(std::make_unique<FakeRunLoop>(options.startTime)),
      cookieStorage_(std::make_unique<FakeCookieStorage>([loop = runLoop_.get()] { return loop->now(); })),
      urlLoader_(std::make_unique<FakeUrlLoader>(*runLoop_, *cookieStorage_)),
      userDefaults_(std::make_unique<FakeUserDefaults>()),
      recordStoreOpener_(std::make_unique<FakeRecordStoreOpener>()),
      deviceIdStore_(std::make_unique<FakeDeviceIdStore>()),
      urlCache_(std::make_unique<FakeUrlCache>()),
      webEngine_(std::make_unique<FakeWebEngine>()),
      alertCenter_(std::make_unique<AlertCenter>()),
      notificationCenter_(std::make_unique<NotificationCenter>()) {
    Services services;
    services.runLoop = runLoop_.get();
    services.urlLoader = urlLoader_.get();
    services.cookieStorage = cookieStorage_.get();
    services.userDefaults = userDefaults_.get();
    services.recordStoreOpener = recordStoreOpener_.get();
    services.deviceIdStore = deviceIdStore_.get();
    services.urlCache = urlCache_.get();
    services.webEngine = webEngine_.get();
    services.alertCenter = alertCenter_.get();
    services.notificationCenter = notificationCenter_.get();
    services.deviceProfile = options.device;
    platform::install(services);
    makeFolders(options.resourcesDirectory.empty() ? repositoryResources() : options.resourcesDirectory);
    app_ = std::make_unique<FakeAppServices>(*runLoop_, *notificationCenter_, platform::current().paths);
    app_->fill(platform::current());
    // Animations are program-wide; one test's must never show in the next one's views.
    ui::Animator::shared().reset();
    for (const auto& hook : setupHooks())
        hook(*this);
}

FakePlatform::~FakePlatform() {
    for (auto it = teardowns_.rbegin(); it != teardowns_.rend(); ++it)
        (*it)();
    // The program's singletons may still reach the services while they reset, so those stay installed
    // until every reset has run.
    ProgramState::reset();
    ui::Animator::shared().reset();
    platform::install(Services{});
    while (!extras_.empty())
        extras_.pop_back();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void FakePlatform::makeFolders(const std::string& resources) {
    Paths& paths = services().paths;
    paths = Paths::underRoot(root_, resources);
    for (const auto* folder : {&paths.documentsDirectory, &paths.cachesDirectory, &paths.preferencesDirectory,
                               &paths.picturesDirectory})
        Files::makeDirectories(*folder, 0700);
}

void FakePlatform::addSetupHook(SetupHook hook) {
    setupHooks().push_back(std::move(hook));
}

std::size_t FakePlatform::runUntilIdle() {
    std::size_t total = 0;
    // Bounded like the loop itself: a system that answers every answer with a new routed request
    // ends here instead of hanging the test.
    for (int pass = 0; pass < 1000; ++pass) {
        const std::size_t done = urlLoader_->deliver() + runLoop_->runUntilIdle();
        if (done == 0)
            break;
        total += done;
    }
    return total;
}

std::size_t FakePlatform::advance(double seconds) {
    std::size_t total = runUntilIdle();
    total += runLoop_->advance(seconds);
    return total + runUntilIdle();
}

}  // namespace platform::fake
