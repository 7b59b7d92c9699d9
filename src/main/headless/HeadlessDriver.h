#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "main/headless/HeadlessOptions.h"
#include "platform/Subscription.h"
#include "platform/ui/WeakRef.h"

class AppDelegate;

namespace platform {
class LinuxPlatform;
class LinuxAppServices;
class HeadlessWebViewFactory;
class HeadlessWebViewBackend;
class LocalNotificationCenter;
class AudioTrackFactory;
class MoviePlayerFactory;
class InstallAttributionService;
class AdConversionService;
class PhotoAlbum;
namespace ui {
class ViewController;
class Window;
}  // namespace ui
}  // namespace platform

namespace headless {

class AlertRecorder;
class EventLog;
class RecordingStore;
class TrackedRunLoop;

// The system on the display-less Linux platform, driven by text commands: it installs the platform,
// wraps the services whose use the "events" command reports, makes the system's application delegate
// and moves it through the phone's life cycle. Every command is answered with one JSON object after the
// loop has settled, so that an answer shows the state the command led to.
class HeadlessDriver {
  public:
    // With the fast clock, the timers due within this many seconds of the loop's clock are part of a
    // settle (animations, the screens' delays, the opening movie); later ones (reminders) wait for
    // "advance" or for real time to pass between commands.
    static constexpr double kSettleHorizonSeconds = 120;

    explicit HeadlessDriver(const HeadlessOptions& options);
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // Carries out the options' store settings (StoreCommand); "" when all of them could be.
    std::string applyStoreOptions();
    // Launches the system and makes it active, as the phone does, then settles.
    void launch();
    // Runs one command line and gives its answer ({"ok":false,"error":...} for a bad one).
    nlohmann::json execute(const std::string& line);
    bool quitRequested() const { return quitRequested_; }

    // Runs the loop until nothing is left to do (see kSettleHorizonSeconds); false when the real time of
    // the options' settleSeconds ran out first.
    bool settle();
    // Runs the loop with the real clock until the predicate holds; the app goes on meanwhile.
    bool runUntil(const std::function<bool()>& predicate, double maxRealSeconds);

    platform::ui::Window* window() const;
    // The name of the front-most screen ("" before there is a window).
    std::string frontScreen() const;
    platform::LinuxPlatform& linuxPlatform() { return *platform_; }

  private:
    using Handler = nlohmann::json (HeadlessDriver::*)(const std::string& arguments);
    static const std::map<std::string, Handler>& commands();

    void makeRecorders();
    void installServices();
    bool quiet(double horizon) const;
    void noteChanges();
    platform::HeadlessWebViewBackend* gameWebView() const;
    // The web view at a view path of the presented screens ("" for the game web view), and the error text
    // when there is none.
    platform::HeadlessWebViewBackend* webViewAt(const std::string& path, std::string& error) const;

    // Queries (HeadlessDriverQueries.cpp).
    nlohmann::json tree(const std::string& arguments);
    nlohmann::json alerts(const std::string& arguments);
    nlohmann::json web(const std::string& arguments);
    nlohmann::json links(const std::string& arguments);
    nlohmann::json events(const std::string& arguments);
    // Touches and pages (HeadlessDriverTouches.cpp).
    nlohmann::json tap(const std::string& arguments);
    nlohmann::json tapAt(const std::string& arguments);
    nlohmann::json alertTap(const std::string& arguments);
    nlohmann::json navigate(const std::string& arguments);
    // The life cycle and the outside world (HeadlessDriverLifecycle.cpp).
    nlohmann::json background(const std::string& arguments);
    nlohmann::json foreground(const std::string& arguments);
    nlohmann::json resign(const std::string& arguments);
    nlohmann::json active(const std::string& arguments);
    nlohmann::json openUrl(const std::string& arguments);
    nlohmann::json push(const std::string& arguments);
    nlohmann::json token(const std::string& arguments);
    nlohmann::json advance(const std::string& arguments);
    nlohmann::json idle(const std::string& arguments);
    nlohmann::json store(const std::string& arguments);
    nlohmann::json quit(const std::string& arguments);
    nlohmann::json lifecycleAnswer(bool done, const char* command);

    HeadlessOptions options_;
    std::shared_ptr<EventLog> events_;
    std::unique_ptr<platform::LinuxPlatform> platform_;
    std::unique_ptr<TrackedRunLoop> loop_;
    std::unique_ptr<platform::LinuxAppServices> appServices_;
    std::unique_ptr<platform::HeadlessWebViewFactory> webViews_;
    std::unique_ptr<platform::LocalNotificationCenter> localNotifications_;
    std::unique_ptr<platform::AudioTrackFactory> audioTracks_;
    std::unique_ptr<platform::MoviePlayerFactory> moviePlayers_;
    std::unique_ptr<platform::InstallAttributionService> installAttribution_;
    std::unique_ptr<platform::AdConversionService> adConversion_;
    std::unique_ptr<platform::PhotoAlbum> photoAlbum_;
    std::unique_ptr<RecordingStore> store_;
    std::unique_ptr<AlertRecorder> alertRecorder_;
    platform::Subscription statusBarObserver_;
    platform::Subscription badgeObserver_;
    platform::ui::WeakRef<platform::ui::ViewController> lastFront_;
    bool lastNetworkActivity_ = false;
    bool quitRequested_ = false;
    std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace headless
