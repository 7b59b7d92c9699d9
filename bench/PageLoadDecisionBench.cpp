// The game screen's page-load decision, per navigation, on the display-less Linux platform after a real
// start-up against the operator server: the jar then holds the session cookies of both servers (the
// "vsid" among them) and the user record has its row, as on a player's phone. The decision is asked
// directly for a round of ordinary page addresses, again and again; the median per navigation is the
// figure (goal: at most 10 us).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SideBySide.h"
#include "game/TavrineViewController.h"
#include "main/headless/HeadlessDriver.h"
#include "platform/CookieStorage.h"
#include "platform/Platform.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 2000;
constexpr double kGoalMicroseconds = 10;

// Pages a player moves through: the game site's own, with and without queries, music pages among them,
// and the platform's start page. None is a command or a platform top page, which would load another.
std::vector<std::string> addresses(const std::string& site, const std::string& platformUrl) {
    return {site + "/mypage/top",
            site + "/story/play?story_id=12&chapter=3",
            site + "/battle/top?event_id=4",
            site + "/album/list",
            site + "/shop/top",
            site + "/avatar_closet/index?page=2",
            site + "/collection_sheet/detail?id=7",
            site + "/mate/list",
            platformUrl + "ios_app/showApp?app_id=17"};
}

TavrineViewController* gameScreen(platform::ui::Window* window) {
    platform::ui::ViewController* screen = window ? window->rootViewController() : nullptr;
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    return dynamic_cast<TavrineViewController*>(screen);
}

int run(const std::string& folder) {
    testsupport::OperatorServerProcess server(folder);
    if (!server.running()) {
        std::fprintf(stderr, "page_load_decision_bench: the operator server did not start\n");
        return 1;
    }
    headless::HeadlessOptions options = headless::HeadlessOptions::defaults();
    options.platformUrl = server.platformUrl();
    options.siteUrl = server.siteUrl();
    options.dataDir = folder + "/phone";
    options.fastClock = true;
    headless::HeadlessDriver driver(options);
    driver.launch();
    driver.execute("tap tag:1");
    driver.execute("tap nextButton");
    TavrineViewController* game = gameScreen(driver.window());
    if (!game || !game->webView()) {
        std::fprintf(stderr, "page_load_decision_bench: the start-up did not reach the game screen\n");
        return 1;
    }
    const auto cookies = platform::current().cookieStorage->cookies();
    const auto urls = addresses(server.siteUrl(), server.platformUrl());
    std::vector<platform::UrlRequest> requests;
    for (const auto& url : urls) {
        platform::UrlRequest request;
        request.url = url;
        requests.push_back(request);
    }

    std::vector<double> perNavigation;
    perNavigation.reserve(static_cast<std::size_t>(kRounds) * requests.size());
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& request : requests) {
            const auto start = Clock::now();
            game->webViewShouldStartLoadWithRequestNavigationType(*game->webView(), request,
                                                                  platform::NavigationType::LinkClicked);
            perNavigation.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e6);
        }
    }
    std::vector<double> sorted = perNavigation;
    std::sort(sorted.begin(), sorted.end());
    const double median = bench::median(perNavigation);
    const double p90 = sorted[sorted.size() * 9 / 10];
    std::printf(
        "page-load decision: median %.2f us, 90th percentile %.2f us per navigation (%zu navigations, %zu "
        "cookies in the jar) %s\n",
        median, p90, perNavigation.size(), cookies.size(),
        median <= kGoalMicroseconds ? "(goal met)" : "(goal: at most 10 us)");
    return 0;
}

}  // namespace

int main() {
    const testsupport::TempFolder folder;
    return run(folder.path());
}
