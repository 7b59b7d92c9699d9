// The app's start-up, from the launch to the presentation of the game screen on a fresh phone with the
// fast clock, against the operator server; and, side by side, a plain libsoup client sending the very
// requests the app sent. The ratio of the two is the cost of the system over the network work itself
// (goal: under 1.5). Both sides are measured warm: one start-up and one replay run untimed first, so
// that the work a process does once (loading GIO's modules, registering types, reading the proxy
// settings) is charged to neither, as the plain client, which runs second, would otherwise never pay it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "PlainClient.h"
#include "main/headless/HeadlessDriver.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIterations = 5;

struct Run {
    std::unique_ptr<testsupport::TempFolder> folder;
    std::unique_ptr<testsupport::OperatorServerProcess> server;
    std::vector<nlohmann::json> sequence;  // the requests of one start-up of the app
    double systemSeconds = 0;
    int systemRuns = 0;
    double clientSeconds = 0;
    int clientRuns = 0;
};

Run& run() {
    static Run shared;
    return shared;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One launch on a fresh phone, through the notes and the start button; false when it did not reach the
// game screen.
bool startUpOnce(const std::string& dataDir, double& seconds) {
    headless::HeadlessOptions options = headless::HeadlessOptions::defaults();
    options.platformUrl = run().server->platformUrl();
    options.siteUrl = run().server->siteUrl();
    options.dataDir = dataDir;
    options.fastClock = true;
    const auto start = Clock::now();
    auto driver = std::make_unique<headless::HeadlessDriver>(options);
    driver->launch();
    driver->execute("tap tag:1");
    driver->execute("tap nextButton");
    seconds = secondsSince(start);
    return driver->frontScreen() == "TavrineViewController";
}

// One start-up in a fresh folder, which goes again afterwards.
bool startUpInFolder(const std::string& name, double& seconds) {
    const std::string dataDir = *run().folder / name;
    const bool reached = startUpOnce(dataDir, seconds);
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    return reached;
}

// The untimed first start-up; it also records the requests the plain client replays.
bool warmUp() {
    const std::size_t logged = run().server->requests().size();
    double ignored = 0;
    if (!startUpInFolder("phone-warm-up", ignored))
        return false;
    const auto all = run().server->requests();
    run().sequence.assign(all.begin() + static_cast<std::ptrdiff_t>(logged), all.end());
    return !run().sequence.empty() &&
           PlainClient(run().server->platformUrl(), run().server->siteUrl()).replay(run().sequence);
}

void BM_StartUpSystem(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = 0;
        if (!startUpInFolder("phone-" + std::to_string(run().systemRuns), seconds)) {
            state.SkipWithError("the start-up did not reach the game screen");
            break;
        }
        state.SetIterationTime(seconds);
        run().systemSeconds += seconds;
        ++run().systemRuns;
    }
}

void BM_StartUpPlainClient(benchmark::State& state) {
    if (run().sequence.empty()) {
        state.SkipWithError("no request sequence: the system's run failed");
        return;
    }
    const PlainClient client(run().server->platformUrl(), run().server->siteUrl());
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!client.replay(run().sequence)) {
            state.SkipWithError("a request got no answer");
            break;
        }
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        run().clientSeconds += seconds;
        ++run().clientRuns;
    }
    state.counters["requests"] = static_cast<double>(run().sequence.size());
}

BENCHMARK(BM_StartUpSystem)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpPlainClient)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary() {
    if (run().systemRuns == 0 || run().clientRuns == 0) {
        std::printf("start-up: no comparison, a run failed\n");
        return;
    }
    const double system = run().systemSeconds / run().systemRuns * 1000;
    const double client = run().clientSeconds / run().clientRuns * 1000;
    std::printf(
        "start-up to the game screen: system %.1f ms, plain libsoup client %.1f ms (%zu requests), "
        "ratio %.2f (goal: under 1.5)\n",
        system, client, run().sequence.size(), system / client);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    run().folder = std::make_unique<testsupport::TempFolder>();
    run().server = std::make_unique<testsupport::OperatorServerProcess>(run().folder->path());
    if (!run().server->running()) {
        std::fprintf(stderr, "startup_bench: the operator server did not start\n");
        return 1;
    }
    if (!warmUp())
        std::fprintf(stderr, "startup_bench: the untimed first start-up or its replay failed\n");
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    run().server->stop();
    run().server.reset();
    run().folder.reset();
    return 0;
}
