#include "main/headless/HeadlessDriver.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "app/AppDelegate.h"
#include "main/StoreCatalogue.h"
#include "main/headless/AlertRecorder.h"
#include "main/headless/EventLog.h"
#include "main/headless/RecordingAdConversion.h"
#include "main/headless/RecordingAudioTrackFactory.h"
#include "main/headless/RecordingInstallAttribution.h"
#include "main/headless/RecordingLocalNotificationCenter.h"
#include "main/headless/RecordingMoviePlayerFactory.h"
#include "main/headless/RecordingPhotoAlbum.h"
#include "main/headless/RecordingStore.h"
#include "main/headless/StoreCommand.h"
#include "main/headless/TrackedRunLoop.h"
#include "platform/ProgramState.h"
#include "platform/Text.h"
#include "platform/linux/HeadlessWebViewFactory.h"
#include "platform/linux/LinuxAppServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/ui/ViewDump.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace headless {

namespace {

constexpr const char* kGameWebViewPath = "TavrineViewController/webView";

platform::LinuxPlatformOptions platformOptions(const HeadlessOptions& options) {
    platform::LinuxPlatformOptions out;
    out.dataRoot = options.dataDir;
    out.deviceIdDirectory = options.deviceIdDir;
    out.resourcesDirectory = options.resourcesDir;
    out.fastClock = options.fastClock;
    out.deviceProfile = options.device;
    if (options.maxAnswerBytes)
        out.maxAnswerBytes = *options.maxAnswerBytes;
    return out;
}

// Without a display nothing can show another application: the address is only recorded, and opening it
// counts as done, as it would on a phone that has a browser.
platform::LinuxApplicationHost::SchemeHandlers recordingHandlers(std::weak_ptr<EventLog> log) {
    platform::LinuxApplicationHost::SchemeHandlers handlers;
    handlers.hasHandler = [](const std::string&) { return true; };
    handlers.launch = [log](const std::string& url) {
        if (auto events = log.lock())
            events->add("openUrl", {{"url", url}});
        return true;
    };
    return handlers;
}

}  // namespace

HeadlessDriver::HeadlessDriver(const HeadlessOptions& options)
    : options_(options),
      events_(std::make_shared<EventLog>()),
      platform_(std::make_unique<platform::LinuxPlatform>(platformOptions(options))),
      loop_(std::make_unique<TrackedRunLoop>(platform_->runLoop())) {
    installServices();
}

HeadlessDriver::~HeadlessDriver() {
    statusBarObserver_.reset();
    badgeObserver_.reset();
    alertRecorder_.reset();
    delegate_.reset();
    // The system's singletons hold services of this platform; they go before it does, and nothing is
    // left installed that points at it.
    platform::ProgramState::reset();
    platform::install(platform::Services{});
}

// Each service whose use the "events" command reports is wrapped by a recorder around the Linux one.
void HeadlessDriver::makeRecorders() {
    appServices_ = std::make_unique<platform::LinuxAppServices>(
        *loop_, platform_->notificationCenter(), platform_->paths(), recordingHandlers(events_));
    localNotifications_ = std::make_unique<RecordingLocalNotificationCenter>(
        appServices_->localNotificationCenter(), *loop_, events_);
    audioTracks_ = std::make_unique<RecordingAudioTrackFactory>(appServices_->audioTrackFactory(), events_);
    moviePlayers_ =
        std::make_unique<RecordingMoviePlayerFactory>(appServices_->moviePlayerFactory(), events_);
    installAttribution_ =
        std::make_unique<RecordingInstallAttribution>(appServices_->installAttribution(), events_);
    adConversion_ = std::make_unique<RecordingAdConversion>(appServices_->adConversion(), events_);
    photoAlbum_ = std::make_unique<RecordingPhotoAlbum>(appServices_->photoAlbum(), events_);
    store_ = std::make_unique<RecordingStore>(appServices_->store(), appServices_->store(), events_,
                                              options_.crashAt);
}

void HeadlessDriver::installServices() {
    makeRecorders();
    webViews_ = std::make_unique<platform::HeadlessWebViewFactory>(platform_->runLoop());
    platform::Services& services = platform_->services();
    appServices_->fill(services);
    services.runLoop = loop_.get();
    services.webViewFactory = webViews_.get();
    services.localNotificationCenter = localNotifications_.get();
    services.audioTrackFactory = audioTracks_.get();
    services.moviePlayerFactory = moviePlayers_.get();
    services.installAttribution = installAttribution_.get();
    services.adConversion = adConversion_.get();
    services.photoAlbum = photoAlbum_.get();
    services.paymentQueue = store_.get();
    services.productRequestFactory = store_.get();
    platform_->install();
    // The driver's store sells the app's products and approves every payment unless told otherwise.
    appServices_->store().setProducts(entry::storeCatalogue());

    alertRecorder_ = std::make_unique<AlertRecorder>(platform_->alertCenter(), events_);
    std::weak_ptr<EventLog> weak = events_;
    auto& host = appServices_->applicationHost();
    statusBarObserver_ = host.observeStatusBarHidden([weak](bool hidden) {
        if (auto log = weak.lock())
            log->add("statusBar", {{"hidden", hidden}});
    });
    // Every set is a request of the system, also one that leaves the number as it was (becoming active
    // clears the badge each time).
    badgeObserver_ = host.observeApplicationIconBadgeNumber([weak](int number) {
        if (auto log = weak.lock())
            log->add("badge", {{"value", number}});
    });
}

std::string HeadlessDriver::applyStoreOptions() {
    for (const auto& setting : options_.storeSettings) {
        if (auto error = StoreCommand::apply(appServices_->store(), setting); !error.empty())
            return "--store " + setting + ": " + error;
    }
    return "";
}

// The system takes its servers from the command line; without those options they are the build's own.
void HeadlessDriver::launch() {
    AppDelegate::overrideBaseUrls(options_.platformUrl, options_.siteUrl);
    delegate_ = AppDelegate::applicationMain();
    auto& host = appServices_->applicationHost();
    host.launch({});
    noteChanges();
    host.becomeActive();
    settle();
}

platform::ui::Window* HeadlessDriver::window() const {
    if (AppDelegate* shared = AppDelegate::sharedDelegate(); shared && shared->window())
        return shared->window();
    return platform::ui::Window::keyWindow();
}

std::string HeadlessDriver::frontScreen() const {
    const platform::ui::Window* shown = window();
    const platform::ui::ViewController* front = shown ? shown->topViewController() : nullptr;
    return front ? front->className() : std::string();
}

// Called before every turn of a settle, so that each screen the system reaches is logged, even one that
// is covered again within the same settle.
void HeadlessDriver::noteChanges() {
    if (platform::ui::Window* shown = window()) {
        platform::ui::ViewController* front = shown->topViewController();
        if (front && front != lastFront_.get()) {
            lastFront_ = front->weakRef();
            events_->add("screen", {{"screen", front->className()}});
        }
        if (shown->isNetworkActivityIndicatorVisible() != lastNetworkActivity_) {
            lastNetworkActivity_ = !lastNetworkActivity_;
            events_->add("networkActivityIndicator", {{"visible", lastNetworkActivity_}});
        }
    }
}

bool HeadlessDriver::quiet(double horizon) const {
    platform::LinuxRunLoop& loop = platform_->runLoop();
    if (loop.ioInFlight() > 0)
        return false;
    // With the fast clock on, the clock's own jump counts as pending work whenever any timer exists;
    // what matters here is whether anything else is ready.
    const bool fast = loop.fastClock();
    loop.setFastClock(false);
    const bool pending = g_main_context_pending(loop.context());
    loop.setFastClock(fast);
    if (pending)
        return false;
    const auto next = loop_->nextOneShotDue();
    return !fast || !next || *next > horizon;
}

bool HeadlessDriver::settle() {
    platform::LinuxRunLoop& loop = platform_->runLoop();
    loop.setFastClock(options_.fastClock);
    const double horizon = loop_->now() + kSettleHorizonSeconds;
    const bool settled = loop.runUntil(
        [this, horizon] {
            noteChanges();
            return quiet(horizon);
        },
        options_.settleSeconds);
    noteChanges();
    return settled;
}

bool HeadlessDriver::runUntil(const std::function<bool()>& predicate, double maxRealSeconds) {
    platform::LinuxRunLoop& loop = platform_->runLoop();
    loop.setFastClock(false);
    const bool held = loop.runUntil(
        [this, &predicate] {
            noteChanges();
            return predicate();
        },
        maxRealSeconds);
    loop.setFastClock(options_.fastClock);
    return held;
}

// The game screen's own web view; before there is one, the first web view made (the game screen stays
// for the rest of the run, and the web views of its popups and menu come after it).
platform::HeadlessWebViewBackend* HeadlessDriver::gameWebView() const {
    if (platform::ui::Window* shown = window()) {
        auto* view =
            dynamic_cast<platform::ui::WebView*>(platform::ui::ViewDump::find(*shown, kGameWebViewPath));
        if (auto* backend = view ? dynamic_cast<platform::HeadlessWebViewBackend*>(view->backend()) : nullptr)
            return backend;
    }
    const auto& live = webViews_->backends();
    return live.empty() ? nullptr : live.front();
}

platform::HeadlessWebViewBackend* HeadlessDriver::webViewAt(const std::string& path,
                                                            std::string& error) const {
    if (path.empty()) {
        auto* game = gameWebView();
        if (!game)
            error = "there is no game web view yet";
        return game;
    }
    platform::ui::Window* shown = window();
    auto* view =
        shown ? dynamic_cast<platform::ui::WebView*>(platform::ui::ViewDump::find(*shown, path)) : nullptr;
    auto* backend = view ? dynamic_cast<platform::HeadlessWebViewBackend*>(view->backend()) : nullptr;
    if (!backend)
        error = "no web view " + path + " on the presented screens";
    return backend;
}

const std::map<std::string, HeadlessDriver::Handler>& HeadlessDriver::commands() {
    static const std::map<std::string, Handler> table = {
        {"tree", &HeadlessDriver::tree},
        {"alerts", &HeadlessDriver::alerts},
        {"web", &HeadlessDriver::web},
        {"links", &HeadlessDriver::links},
        {"events", &HeadlessDriver::events},
        {"tap", &HeadlessDriver::tap},
        {"tap-at", &HeadlessDriver::tapAt},
        {"alert-tap", &HeadlessDriver::alertTap},
        {"navigate", &HeadlessDriver::navigate},
        {"background", &HeadlessDriver::background},
        {"foreground", &HeadlessDriver::foreground},
        {"resign", &HeadlessDriver::resign},
        {"active", &HeadlessDriver::active},
        {"open-url", &HeadlessDriver::openUrl},
        {"push", &HeadlessDriver::push},
        {"token", &HeadlessDriver::token},
        {"advance", &HeadlessDriver::advance},
        {"idle", &HeadlessDriver::idle},
        {"store", &HeadlessDriver::store},
        {"quit", &HeadlessDriver::quit},
    };
    return table;
}

nlohmann::json HeadlessDriver::execute(const std::string& line) {
    const std::string_view text = platform::Text::trimmed(line);
    if (text.empty())
        return {{"ok", false}, {"error", "empty command"}};
    const auto end = std::min(text.find_first_of(" \t"), text.size());
    const std::string name(text.substr(0, end));
    const std::string arguments(platform::Text::trimmed(text.substr(end)));
    const auto command = commands().find(name);
    if (command == commands().end())
        return {{"ok", false}, {"error", "unknown command: " + name}};
    settle();
    return (this->*command->second)(arguments);
}

}  // namespace headless
