// The desktop app beside a minimal WebKitGTK browser (bench/MinimalBrowser.cpp), on a display and a
// session bus of its own when none is set, against the operator server:
//  - the first game page: from the making of the game screen's web view to the first draw after its page
//    finished loading, against the browser's same span for the same address with the same cookies
//    (goal: at most 1.1 times the browser's), in interleaved rounds of a returning player, medians;
//  - memory: the resident set of each program's own process with its page on screen, its private part,
//    and the resident sets of their WebKit processes beside it, each program's own process and all its
//    processes compared (goal: at most 1.1 times the browser's);
//  - rest: the share of a core that the app uses while it waits on each of its screens (goal: at most
//    2 %), once for a new player from the download screen through the opening movie to the game screen.
// Sound goes to a fake sink that keeps real time, as a sound card would.

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ProcessFigures.h"
#include "SideBySide.h"
#include "support/ChildProcess.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;

constexpr int kScale = 2;
constexpr int kRounds = 9;
constexpr double kRestSeconds = 10;
constexpr double kStepSeconds = 60;
constexpr double kRestGoalPercent = 2;
constexpr double kGoalRatio = 1.1;
// The title screen of a 320x480 phone: the start button's centre, in points.
constexpr int kStartButtonX = 158;
constexpr int kStartButtonY = 401;

// A program of the benchmark, with the JSON lines of its trace.
class Traced {
  public:
    explicit Traced(const std::vector<std::string>& argv) : process_(argv) {}

    bool started() const { return process_.started(); }
    pid_t pid() const { return process_.pid(); }

    // Reads lines until one with the event (and the screen, when one is named) arrives.
    std::optional<json> waitFor(const std::string& event, const std::string& screen = "",
                                double seconds = kStepSeconds) {
        const double deadline = testsupport::monotonicSeconds() + seconds;
        while (testsupport::monotonicSeconds() < deadline) {
            const auto line = process_.readLine(deadline - testsupport::monotonicSeconds());
            if (!line)
                return std::nullopt;
            const auto parsed = json::parse(*line, nullptr, false);
            if (parsed.is_object() && parsed.value("event", "") == event &&
                (screen.empty() || parsed.value("screen", "") == screen))
                return parsed;
        }
        return std::nullopt;
    }

    // The first page of an address that a web view put on screen: the blank pages of the web views that
    // wait for a page of their own do not count.
    std::optional<json> waitForPage(double seconds = kStepSeconds) {
        const double deadline = testsupport::monotonicSeconds() + seconds;
        while (testsupport::monotonicSeconds() < deadline) {
            auto page = waitFor("page", "", deadline - testsupport::monotonicSeconds());
            if (!page || page->value("url", "") != "about:blank")
                return page;
        }
        return std::nullopt;
    }

    // Lets the time pass, reading what the program writes meanwhile.
    void pass(double seconds) { waitFor("(none)", "", seconds); }

    // The share of a core, in percent, that the program and its children use over the time.
    std::pair<double, double> rest(double seconds) {
        const auto children = bench::childrenOf(pid());
        const auto used = [&] {
            double own = bench::processorSeconds(pid());
            double theirs = 0;
            for (const pid_t child : children)
                theirs += bench::processorSeconds(child);
            return std::pair{own, theirs};
        };
        const auto before = used();
        pass(seconds);
        const auto after = used();
        return {100 * (after.first - before.first) / seconds, 100 * (after.second - before.second) / seconds};
    }

    struct Memory {
        double own = 0;         // the resident set of the program's own process, in megabytes
        double ownPrivate = 0;  // its private part
        double children = 0;    // the resident sets of its children
    };
    Memory memory() const {
        Memory memory;
        for (const pid_t child : bench::childrenOf(pid()))
            memory.children += static_cast<double>(bench::residentKilobytes(child)) / 1024;
        memory.own = static_cast<double>(bench::residentKilobytes(pid())) / 1024;
        memory.ownPrivate = static_cast<double>(bench::privateKilobytes(pid())) / 1024;
        return memory;
    }

    int end() { return process_.terminate(); }

  private:
    testsupport::ChildProcess process_;
};

struct Environment {
    std::string folder;
    std::unique_ptr<testsupport::ChildProcess> display;
    std::unique_ptr<testsupport::ChildProcess> bus;
    std::unique_ptr<testsupport::OperatorServerProcess> server;
};

// The program's full path, as the children are started without a search of the path.
std::string program(const char* name) {
    gchar* found = g_find_program_in_path(name);
    std::string path = found ? found : name;
    g_free(found);
    return path;
}

// A display of its own (Xvfb, no GPU, so WebKit draws without compositing, for both programs alike) when
// none is set, a session bus of its own, and folders of its own for every program's settings.
bool prepare(Environment& environment) {
    if (!g_getenv("DISPLAY")) {
        environment.display = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{program("Xvfb"), "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"});
        const auto number = environment.display->readLine(30);
        if (!number)
            return false;
        g_setenv("DISPLAY", (":" + *number).c_str(), TRUE);
        g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", TRUE);
    }
    environment.bus = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{program("dbus-daemon"), "--session", "--nofork", "--print-address=1"});
    if (const auto address = environment.bus->readLine(30))
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), TRUE);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        g_setenv(name, (environment.folder + "/home").c_str(), TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    g_setenv("GDK_SCALE", std::to_string(kScale).c_str(), TRUE);
    g_setenv("QUARLO_AUDIO_SINK", "fakesink", TRUE);
    environment.server = std::make_unique<testsupport::OperatorServerProcess>(environment.folder);
    return environment.server->running();
}

std::vector<std::string> appArguments(const testsupport::OperatorServerProcess& server,
                                      const std::string& dataDir) {
    return {QUARLO_DESKTOP_APP_PATH,
            "--platform-url",
            server.platformUrl(),
            "--site-url",
            server.siteUrl(),
            "--data-dir",
            dataDir,
            "--scale",
            std::to_string(kScale),
            "--trace"};
}

bool click(int pointX, int pointY) {
    return bench::clickWindow("quarlo", pointX * kScale, pointY * kScale);
}

void printRest(const char* screen, std::pair<double, double> rest) {
    std::printf("  at rest, %-34s app %5.2f %% of a core %s, its WebKit processes %5.2f %%\n", screen,
                rest.first, rest.first <= kRestGoalPercent ? "(goal met)   " : "(goal: 2 %)  ", rest.second);
}

// A new player from the first start to the game screen, resting on each screen on the way. Leaves the
// phone of a returning player in the folder.
bool firstStart(Environment& environment, const std::string& phone) {
    Traced app(appArguments(*environment.server, phone));
    if (!app.waitFor("screen", "AppTopViewController")) {
        std::printf("the title screen never showed\n");
        return false;
    }
    // The logo and the notes take five seconds to appear.
    app.pass(6);
    printRest("title screen, caution notes", app.rest(kRestSeconds));
    click(160, 240);
    // The opening movie plays for six seconds; the title and its buttons take three more.
    app.pass(11);
    printRest("title screen after the movie, music", app.rest(kRestSeconds));
    click(kStartButtonX, kStartButtonY);
    if (!app.waitForPage()) {
        std::printf("the first game page never showed\n");
        return false;
    }
    // The page's own work, and the cookies' way back into the app, end some seconds after it shows.
    app.pass(5);
    printRest("game screen, spinner turning, music", app.rest(kRestSeconds));
    const auto memory = app.memory();
    std::printf(
        "  memory after the opening movie and the first game page: app %.0f MB (%.0f MB private), its "
        "WebKit processes %.0f MB\n",
        memory.own, memory.ownPrivate, memory.children);
    app.end();
    return true;
}

// The download screen waiting for the version answer, which never comes.
void downloadScreenRest(Environment& environment) {
    std::filesystem::create_directories(environment.folder + "/hanging");
    testsupport::OperatorServerProcess hanging(environment.folder + "/hanging",
                                               {"--fault", "ios_app/download_file_version_request=hang"});
    Traced app(appArguments(hanging, environment.folder + "/waiting-phone"));
    if (!app.waitFor("screen", "MaterialDLViewController")) {
        std::printf("the download screen never showed\n");
        return;
    }
    app.pass(2);
    printRest("download screen, waiting", app.rest(kRestSeconds));
    app.end();
}

struct Round {
    double pageMilliseconds = 0;
    double ownMegabytes = 0;
    double privateMegabytes = 0;
    double childMegabytes = 0;
    bool ok = false;
};

Round measure(Traced& program, const std::optional<json>& page) {
    Round round;
    if (!page)
        return round;
    round.pageMilliseconds =
        static_cast<double>(page->value("painted", 0ll) - page->value("made", 0ll)) / 1000;
    program.pass(3);
    const auto memory = program.memory();
    round.ownMegabytes = memory.own;
    round.privateMegabytes = memory.ownPrivate;
    round.childMegabytes = memory.children;
    round.ok = true;
    return round;
}

// A returning player: the notes are touched until the game screen comes.
Round appRound(Environment& environment, const std::string& phone, std::string& firstPage) {
    Traced app(appArguments(*environment.server, phone));
    app.waitFor("screen", "AppTopViewController");
    std::optional<json> game;
    for (int touch = 0; touch < 30 && !game; ++touch) {
        click(160, 240);
        game = app.waitFor("screen", "TavrineViewController", 1);
    }
    const auto page = game ? app.waitForPage() : std::nullopt;
    if (page)
        firstPage = page->value("url", "");
    Round round = measure(app, page);
    app.end();
    return round;
}

Round browserRound(const std::string& url, const std::string& folder, const std::string& cookies) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(cookies, folder + "/cookies.sqlite");
    Traced browser({QUARLO_MINIMAL_BROWSER_PATH, url, "--cookies", folder + "/cookies.sqlite", "--data-dir",
                    folder + "/data"});
    Round round = measure(browser, browser.waitForPage());
    browser.end();
    return round;
}

void printSideBySide(const std::vector<Round>& app, const std::vector<Round>& browser) {
    std::vector<double> pages;
    std::vector<double> memories;
    std::vector<double> totals;
    std::vector<double> appPage, browserPage, appOwn, browserOwn, appPrivate, browserPrivate, appChildren,
        browserChildren;
    for (std::size_t i = 0; i < app.size(); ++i) {
        pages.push_back(app[i].pageMilliseconds / browser[i].pageMilliseconds);
        memories.push_back(app[i].ownMegabytes / browser[i].ownMegabytes);
        totals.push_back((app[i].ownMegabytes + app[i].childMegabytes) /
                         (browser[i].ownMegabytes + browser[i].childMegabytes));
        appPage.push_back(app[i].pageMilliseconds);
        browserPage.push_back(browser[i].pageMilliseconds);
        appOwn.push_back(app[i].ownMegabytes);
        browserOwn.push_back(browser[i].ownMegabytes);
        appPrivate.push_back(app[i].privateMegabytes);
        browserPrivate.push_back(browser[i].privateMegabytes);
        appChildren.push_back(app[i].childMegabytes);
        browserChildren.push_back(browser[i].childMegabytes);
    }
    const double page = bench::median(pages);
    const double memory = bench::median(memories);
    std::printf("  first game page: app %.0f ms, browser %.0f ms, ratio %.2f %s\n", bench::median(appPage),
                bench::median(browserPage), page, page <= kGoalRatio ? "(goal met)" : "(goal: 1.1)");
    std::printf("  memory, own process: app %.0f MB, browser %.0f MB, ratio %.2f %s\n", bench::median(appOwn),
                bench::median(browserOwn), memory, memory <= kGoalRatio ? "(goal met)" : "(goal: 1.1)");
    std::printf("  memory, own process, private part: app %.0f MB, browser %.0f MB\n",
                bench::median(appPrivate), bench::median(browserPrivate));
    std::printf("  memory, WebKit processes: app %.0f MB, browser %.0f MB\n", bench::median(appChildren),
                bench::median(browserChildren));
    const double total = bench::median(totals);
    std::printf("  memory, all processes: ratio %.2f %s\n", total,
                total <= kGoalRatio ? "(goal met)" : "(goal: 1.1)");
}

void sideBySide(Environment& environment, const std::string& returning) {
    std::vector<Round> app;
    std::vector<Round> browser;
    std::string firstPage;
    const std::string cookies = returning + "/Library/Preferences/WebKitCookies.sqlite";
    for (int round = 0; round < kRounds; ++round) {
        const std::string folder = environment.folder + "/round-" + std::to_string(round);
        const std::string phone = folder + "/phone";
        std::filesystem::create_directories(folder);
        std::filesystem::copy(returning, phone, std::filesystem::copy_options::recursive);
        // The program that goes first changes every round; the browser needs the app's address first.
        Round appSide;
        Round browserSide;
        if (round % 2 == 0 || firstPage.empty()) {
            appSide = appRound(environment, phone, firstPage);
            browserSide = browserRound(firstPage, folder + "/browser", cookies);
        } else {
            browserSide = browserRound(firstPage, folder + "/browser", cookies);
            appSide = appRound(environment, phone, firstPage);
        }
        if (appSide.ok && browserSide.ok) {
            app.push_back(appSide);
            browser.push_back(browserSide);
        }
    }
    std::printf("side by side, %zu interleaved rounds of a returning player (%s):\n", app.size(),
                firstPage.c_str());
    if (!app.empty())
        printSideBySide(app, browser);
}

}  // namespace

int main() {
    const testsupport::TempFolder folder;
    Environment environment;
    environment.folder = folder.path();
    int status = 0;
    if (!prepare(environment)) {
        std::printf("desktop_bench: no display, bus or operator server\n");
        status = 1;
    } else {
        std::printf("a new player, once:\n");
        downloadScreenRest(environment);
        const std::string returning = environment.folder + "/returning-phone";
        if (firstStart(environment, returning))
            sideBySide(environment, returning);
        else
            status = 1;
    }
    // The programs go before their folder does.
    environment.server.reset();
    environment.bus.reset();
    environment.display.reset();
    return status;
}
