// A push payload with many alert entries, as the running app receives it through the headless driver: the
// time of the "push" command (reading the payload, the system's walk, an alert and a log entry for each
// entry, the settle), and of the "events" and "alerts" answers that list them. Each size runs on a fresh
// phone launched untimed first. The goal: 30,000 entries in well under a second, so the times must grow
// in step with the number of entries.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "main/headless/HeadlessDriver.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
    std::unique_ptr<testsupport::TempFolder> folder;
    std::unique_ptr<testsupport::OperatorServerProcess> server;
    int phones = 0;
};

Shared& shared() {
    static Shared state;
    return state;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// {"p0":{"alert":"Notice 0"},"p1":{"alert":"Notice 1"},...}: one alert entry per top-level part, since
// one part can hold only one "alert".
std::string payloadOf(int entries) {
    std::string text = "{";
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            text += ',';
        text += "\"p" + std::to_string(i) + "\":{\"alert\":\"Notice " + std::to_string(i) + "\"}";
    }
    return text + "}";
}

void BM_PushAlertEntries(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string command = "push " + payloadOf(entries);
    double eventsSeconds = 0;
    double alertsSeconds = 0;
    for (auto _ : state) {
        headless::HeadlessOptions options = headless::HeadlessOptions::defaults();
        options.platformUrl = shared().server->platformUrl();
        options.siteUrl = shared().server->siteUrl();
        options.dataDir = *shared().folder / ("phone-" + std::to_string(shared().phones++));
        options.fastClock = true;
        auto driver = std::make_unique<headless::HeadlessDriver>(options);
        driver->launch();
        driver->execute("events");

        auto start = Clock::now();
        const auto pushed = driver->execute(command);
        state.SetIterationTime(secondsSince(start));
        start = Clock::now();
        const auto events = driver->execute("events");
        eventsSeconds += secondsSince(start);
        start = Clock::now();
        const auto alerts = driver->execute("alerts");
        alertsSeconds += secondsSince(start);
        if (!pushed.value("ok", false) ||
            alerts.value("alerts", nlohmann::json::array()).size() < static_cast<std::size_t>(entries)) {
            state.SkipWithError("the push did not show an alert for every entry");
            break;
        }
        driver.reset();
        std::error_code ignored;
        std::filesystem::remove_all(*options.dataDir, ignored);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["events_ms"] = runs > 0 ? eventsSeconds / runs * 1000 : 0;
    state.counters["alerts_ms"] = runs > 0 ? alertsSeconds / runs * 1000 : 0;
}

BENCHMARK(BM_PushAlertEntries)
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shared().folder = std::make_unique<testsupport::TempFolder>();
    shared().server = std::make_unique<testsupport::OperatorServerProcess>(shared().folder->path());
    if (!shared().server->running()) {
        std::fprintf(stderr, "push_bench: the operator server did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared().server->stop();
    shared().server.reset();
    shared().folder.reset();
    return 0;
}
