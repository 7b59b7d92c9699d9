// The desktop app against the operator server, both as child processes, on the test's display: from the
// first start through the title screen's start button to the first game page, with a picture of every
// screen kept as test output, and a second start that hands a push payload to the running app.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#ifdef QUARLO_DESKTOP_APP_PATH
#include "ShellTestSupport.h"
#include "support/ChildProcess.h"
#include "support/OperatorServerProcess.h"

namespace shelltest {
namespace {

using nlohmann::json;

constexpr int kScale = 2;
// Long enough for the opening movie and the title's fades, which run on the real clock.
constexpr double kStepSeconds = 90;

// The first visible view of the tree (front-most screen last) that the predicate picks.
std::optional<json> findView(const json& view, const std::function<bool(const json&)>& picks) {
    if (picks(view))
        return view;
    for (const auto& subview : view.value("subviews", json::array())) {
        if (auto found = findView(subview, picks))
            return found;
    }
    return std::nullopt;
}

std::optional<json> findOnScreen(const json& report, const std::function<bool(const json&)>& picks) {
    for (const auto& screen : report["tree"].value("screens", json::array())) {
        if (screen.value("onScreen", false) && screen.contains("view")) {
            if (auto found = findView(screen["view"], picks))
                return found;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Screenshot> screenshotOf(const json& report) {
    return std::make_unique<Screenshot>(gdk_pixbuf_new_from_file(report.value("file", "").c_str(), nullptr));
}

// How many pixels of the rectangle (in points of the window) are near the colour.
int pixelsNear(const Screenshot& shot, GdkRectangle points, Pixel colour) {
    int count = 0;
    for (int y = points.y * kScale; y < (points.y + points.height) * kScale; ++y) {
        for (int x = points.x * kScale; x < (points.x + points.width) * kScale; ++x)
            count += shot.at(x, y).near(colour.red, colour.green, colour.blue, 40) ? 1 : 0;
    }
    return count;
}

class SmokeDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder per test, since the tests may run side by side.
        folder_ = std::string(QUARLO_DESKTOP_TEST_OUTPUT_DIR) + "/smoke/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::create_directories(folder_ + "/home");
        // The app's own folders, and no desktop settings of the machine it runs on.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            g_setenv(name, (folder_ + "/home").c_str(), TRUE);
        startBus();
    }

    // The test process goes back to the run's own bus before this test's bus goes.
    void TearDown() override {
        app_.reset();
        if (busBefore_)
            g_setenv("DBUS_SESSION_BUS_ADDRESS", busBefore_->c_str(), TRUE);
        else
            g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A session bus of the test's own, so that the app is the one instance on it and a second start
    // reaches it, and no app of the machine's session is disturbed.
    void startBus() {
        if (const char* before = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
            busBefore_ = before;
        gchar* daemon = g_find_program_in_path("dbus-daemon");
        if (daemon) {
            bus_ = std::make_unique<testsupport::ChildProcess>(
                std::vector<std::string>{daemon, "--session", "--nofork", "--print-address=1"});
            g_free(daemon);
            if (auto address = bus_->readLine(15)) {
                g_setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), TRUE);
                return;
            }
        }
        bus_.reset();
        g_setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/no-bus").c_str(), TRUE);
    }

    std::vector<std::string> appArguments() const {
        return {QUARLO_DESKTOP_APP_PATH, "--platform-url", server_->platformUrl(), "--site-url",
                server_->siteUrl(),      "--data-dir",     folder_ + "/phone",     "--screenshot-dir",
                folder_ + "/screens",    "--scale",        std::to_string(kScale)};
    }

    // The first report so far, or from now on, that satisfies the predicate.
    std::optional<json> reported(const std::function<bool(const json&)>& wanted) {
        for (const auto& report : reports_) {
            if (wanted(report))
                return report;
        }
        return readUntil(wanted);
    }

    // Reads the app's report lines until one satisfies the predicate.
    std::optional<json> readUntil(const std::function<bool(const json&)>& wanted,
                                  double seconds = kStepSeconds) {
        const double deadline = testsupport::monotonicSeconds() + seconds;
        while (testsupport::monotonicSeconds() < deadline) {
            const auto line = app_->readLine(deadline - testsupport::monotonicSeconds());
            if (!line)
                return std::nullopt;
            auto report = json::parse(*line, nullptr, false);
            if (report.is_object()) {
                reports_.push_back(report);
                if (wanted(report))
                    return report;
            }
        }
        return std::nullopt;
    }

    // The view that the predicate picks in the first settled report of the screen that shows one. By
    // default only the reports still to come count; with `from`, those read already from that index on
    // count too, since a wait for a request reads on meanwhile and the app reports a state only once.
    std::optional<json> settledWith(const std::string& screen, const std::function<bool(const json&)>& picks,
                                    std::size_t from = std::numeric_limits<std::size_t>::max()) {
        std::optional<json> view;
        const auto shows = [&](const json& report) {
            if (report.value("event", "") != "settled" || report.value("screen", "") != screen)
                return false;
            view = findOnScreen(report, picks);
            return view.has_value();
        };
        for (std::size_t index = from; index < reports_.size(); ++index) {
            if (shows(reports_[index]))
                return view;
        }
        readUntil(shows);
        return view;
    }

    // A click at the centre of a view of the report, whose frame is in the window's points.
    void click(const json& view) {
        const auto window = findToplevel("quarlo");
        ASSERT_TRUE(window) << "the app's window is not on the screen";
        const auto frame = view["frame"];
        const double x = frame[0].get<double>() + frame[2].get<double>() / 2;
        const double y = frame[1].get<double>() + frame[3].get<double>() / 2;
        ASSERT_TRUE(
            clickScreen(window->x + static_cast<int>(x * kScale), window->y + static_cast<int>(y * kScale)));
    }

    bool serverSaw(const std::string& prefix) const {
        for (const auto& line : server_->requestLines()) {
            if (line.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    // Waits for a request to reach the server while the app goes on reporting.
    bool waitForRequest(const std::string& prefix) {
        const double deadline = testsupport::monotonicSeconds() + kStepSeconds;
        while (!serverSaw(prefix) && testsupport::monotonicSeconds() < deadline)
            readUntil([](const json&) { return true; }, 1);
        return serverSaw(prefix);
    }

    // Starts the app again on the same phone, as a player does.
    void restartApp() {
        ASSERT_EQ(app_->terminate(), 0);
        reports_.clear();
        app_ = std::make_unique<testsupport::ChildProcess>(appArguments());
        ASSERT_TRUE(app_->started());
    }

    // A picture of the app's window as it is on the X screen, saved in the test's folder once the region
    // (in the window's points) shows dark pixels, such as text on the pale pages; "" when it never does.
    std::string saveWindowPicture(const std::string& name, const GdkRectangle& region) {
        const double deadline = testsupport::monotonicSeconds() + kStepSeconds;
        while (testsupport::monotonicSeconds() < deadline) {
            const auto window = findToplevel("quarlo");
            GdkPixbuf* picture = window ? gdk_pixbuf_get_from_window(gdk_get_default_root_window(), window->x,
                                                                     window->y, window->width, window->height)
                                        : nullptr;
            if (picture && darkPixels(picture, region) > 0) {
                const std::string file = folder_ + "/" + name + ".png";
                const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
                g_object_unref(picture);
                return saved ? file : "";
            }
            if (picture)
                g_object_unref(picture);
            // The app goes on meanwhile; its reports are kept.
            readUntil([](const json&) { return true; }, 0.2);
        }
        return "";
    }

    // Pixels whose green is low: the text colours of the app, none of its pale grounds.
    static int darkPixels(GdkPixbuf* picture, const GdkRectangle& region) {
        const int channels = gdk_pixbuf_get_n_channels(picture);
        const int stride = gdk_pixbuf_get_rowstride(picture);
        const guchar* pixels = gdk_pixbuf_read_pixels(picture);
        int dark = 0;
        for (int y = region.y * kScale; y < (region.y + region.height) * kScale; ++y) {
            for (int x = region.x * kScale; x < (region.x + region.width) * kScale; ++x) {
                if (x >= gdk_pixbuf_get_width(picture) || y >= gdk_pixbuf_get_height(picture))
                    continue;
                const guchar* p = pixels + y * stride + x * channels;
                dark += p[1] < 120 ? 1 : 0;
            }
        }
        return dark;
    }

    std::string folder_;
    std::optional<std::string> busBefore_;
    std::unique_ptr<testsupport::ChildProcess> bus_;
    std::unique_ptr<testsupport::OperatorServerProcess> server_;
    std::unique_ptr<testsupport::ChildProcess> app_;
    std::vector<json> reports_;
};

TEST_F(SmokeDesktopTest, FromTheFirstStartToTheFirstGamePage) {
    server_ = std::make_unique<testsupport::OperatorServerProcess>(folder_);
    ASSERT_TRUE(server_->running());
    app_ = std::make_unique<testsupport::ChildProcess>(appArguments());
    ASSERT_TRUE(app_->started());

    // The download screen, then the title's caution notes, which wait for a touch.
    const auto notes = settledWith("AppTopViewController", [](const json& v) {
        return v.value("tag", 0) == 1 && v.value("alpha", 0.0) == 1.0;
    });
    ASSERT_TRUE(notes) << "the caution notes never showed";
    click(*notes);

    const auto start = settledWith("AppTopViewController", [](const json& v) {
        return v.value("outlet", "") == "nextButton" && v.value("alpha", 0.0) == 1.0;
    });
    ASSERT_TRUE(start) << "the start button never showed";
    click(*start);

    ASSERT_TRUE(waitForRequest("platform /ios_app/gameStartRequest")) << "the start button's game start";
    ASSERT_TRUE(waitForRequest("site /mypage/top")) << "the first game page";
    const auto gameShot = reported([](const json& r) {
        return r.value("event", "") == "screenshot" && r.value("screen", "") == "TavrineViewController";
    });
    ASSERT_TRUE(gameShot) << "last report: "
                          << (reports_.empty() ? "none" : reports_.back().dump().substr(0, 4000));

    std::vector<std::string> shots;
    for (const auto& report : reports_) {
        if (report.value("event", "") == "screenshot") {
            EXPECT_TRUE(report.value("saved", false)) << report.dump();
            shots.push_back(report.value("screen", ""));
        }
    }
    EXPECT_EQ(shots, (std::vector<std::string>{"MaterialDLViewController", "AppTopViewController",
                                               "TavrineViewController"}));
    const auto game = screenshotOf(*gameShot);
    ASSERT_TRUE(game->valid());
    EXPECT_EQ(game->width(), 320 * kScale);
    EXPECT_EQ(game->height(), 480 * kScale);
    // The status bar's clock, light over the black strip above the game's page.
    EXPECT_GT(pixelsNear(*game, {120, 2, 80, 16}, {255, 255, 255}), 20) << "the status bar's text is light";
    // "ダウンロード中...", in the download art's own purple, which stands out from its light background.
    const auto download = reported([](const json& r) {
        return r.value("event", "") == "screenshot" && r.value("screen", "") == "MaterialDLViewController";
    });
    ASSERT_TRUE(download);
    EXPECT_GT(pixelsNear(*screenshotOf(*download), {100, 225, 120, 30}, {0x6a, 0x4a, 0x80}), 50)
        << "the download label is readable";

    // A second start hands its push payload to the running app, which shows it as an alert.
    if (bus_) {
        std::ofstream(folder_ + "/push.json") << R"({"aps":{"alert":"smoke push"}})";
        testsupport::ChildProcess second({QUARLO_DESKTOP_APP_PATH, "--push", folder_ + "/push.json"});
        EXPECT_EQ(second.wait(30), std::optional<int>(0));
        const auto alerted = reported([](const json& r) {
            for (const auto& alert : r.value("alerts", json::array())) {
                if (alert.value("message", "") == "smoke push")
                    return true;
            }
            return false;
        });
        EXPECT_TRUE(alerted) << "the running app never showed the payload";
    }

    EXPECT_EQ(app_->terminate(), 0) << "the app ends cleanly on a request to end";
}

// The slide menu over the first game page, then, on the next start, the first notice popup: each settles
// on screen and is saved as a picture.
TEST_F(SmokeDesktopTest, TheMenuAndANoticePopupShowOnTheDesktop) {
    server_ = std::make_unique<testsupport::OperatorServerProcess>(folder_);
    ASSERT_TRUE(server_->running());
    app_ = std::make_unique<testsupport::ChildProcess>(appArguments());
    ASSERT_TRUE(app_->started());
    const auto visible = [](const char* outlet) {
        return [outlet](const json& v) {
            return v.value("outlet", "") == outlet && v.value("alpha", 0.0) == 1.0;
        };
    };
    const auto notes = settledWith("AppTopViewController", [](const json& v) {
        return v.value("tag", 0) == 1 && v.value("alpha", 0.0) == 1.0;
    });
    ASSERT_TRUE(notes) << "the caution notes never showed";
    click(*notes);
    const auto start = settledWith("AppTopViewController", visible("nextButton"));
    ASSERT_TRUE(start) << "the start button never showed";
    const std::size_t sinceStart = reports_.size();
    click(*start);
    ASSERT_TRUE(waitForRequest("site /mypage/top")) << "the first game page";

    const auto support = settledWith("TavrineViewController", visible("supportButton"), sinceStart);
    ASSERT_TRUE(support);
    click(*support);
    const auto menu = settledWith("TavrineViewController", visible("supportList"));
    ASSERT_TRUE(menu) << "the menu never showed";
    // The menu's list, with its captions.
    const std::string menuPicture = saveWindowPicture("menu", {0, 140, 320, 60});
    EXPECT_FALSE(menuPicture.empty());
    const auto close = findOnScreen(reports_.back(), visible("closeButton"));
    ASSERT_TRUE(close);
    click(*close);
    ASSERT_TRUE(settledWith("TavrineViewController", visible("supportButton"))) << "the menu never closed";

    // A known player's next start asks for popups on the way to the game screen.
    ASSERT_NO_FATAL_FAILURE(restartApp());
    const auto again = settledWith("AppTopViewController", [](const json& v) {
        return v.value("tag", 0) == 1 && v.value("alpha", 0.0) == 1.0;
    });
    ASSERT_TRUE(again) << "the caution notes never showed on the second start";
    // The popup shows before its page is asked for, and its last report may come while the wait for the
    // request reads on.
    const std::size_t sinceNotes = reports_.size();
    click(*again);
    ASSERT_TRUE(waitForRequest("platform /ios_app/pop_up_display")) << "no popup page was asked for";
    const auto popup = settledWith("TavrineViewController", visible("popupBaseView"), sinceNotes);
    ASSERT_TRUE(popup) << "the popup never showed";
    // The popup's page, once its text is drawn.
    const std::string popupPicture = saveWindowPicture("popup", {26, 77, 267, 304});
    EXPECT_FALSE(popupPicture.empty());

    for (const std::string& file : {menuPicture, popupPicture}) {
        GdkPixbuf* picture = file.empty() ? nullptr : gdk_pixbuf_new_from_file(file.c_str(), nullptr);
        ASSERT_NE(picture, nullptr) << file;
        EXPECT_EQ(gdk_pixbuf_get_width(picture), 320 * kScale) << file;
        g_object_unref(picture);
    }
    EXPECT_EQ(app_->terminate(), 0);
}

}  // namespace
}  // namespace shelltest

#endif
