// The memory one large JSON answer costs: for each size, a fresh driver (a child process of its own, so
// that no size inherits the heap of another) starts a game on a fresh phone whose game start is answered
// with the normal answer plus a padding member of that size. Printed per size: the driver's peak resident
// memory, its growth over a run with the normal answer, that growth as a multiple of the size, and what
// became of the answer (read, the game screen shows; refused, the network-error alert shows). With
// --max-answer-bytes N the drivers take answers up to N bytes instead of the build's limit.

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/DriverProcess.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// VmHWM of /proc/PID/status: the peak resident set of the process so far, in bytes.
std::optional<double> peakResident(GPid pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) * 1024;
    return std::nullopt;
}

struct Outcome {
    std::optional<double> peak;
    std::string result;
};

Outcome startGame(testsupport::OperatorServerProcess& server, const std::string& dataDir,
                  const std::vector<std::string>& driverArguments) {
    e2e::DriverProcess driver(dataDir, server.platformUrl(), server.siteUrl(), driverArguments);
    driver.command("tap tag:1");
    driver.command("tap nextButton");
    const auto tree = driver.command("tree");
    const auto alerts = driver.command("alerts").value("alerts", nlohmann::json::array());
    Outcome outcome;
    outcome.peak = peakResident(driver.pid());
    if (e2e::Answers::frontScreen(tree) == "TavrineViewController")
        outcome.result = "read";
    else if (!alerts.empty() && alerts.back().value("title", "") == "通信エラー")
        outcome.result = "refused";
    else
        outcome.result = "neither";
    driver.quit();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> driverArguments;
    std::string limit = "the build's limit";
    if (argc == 3 && std::string(argv[1]) == "--max-answer-bytes") {
        driverArguments = {"--max-answer-bytes", argv[2]};
        limit = std::string(argv[2]) + " bytes";
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: answer_memory_bench [--max-answer-bytes N]\n");
        return 2;
    }
    const testsupport::TempFolder folder;
    testsupport::OperatorServerProcess server(folder.path());
    if (!server.running()) {
        std::fprintf(stderr, "answer_memory_bench: the operator server did not start\n");
        return 1;
    }
    const auto baseline = startGame(server, folder / "phone-normal", driverArguments);
    if (!baseline.peak) {
        std::fprintf(stderr, "answer_memory_bench: no peak memory of the driver\n");
        return 1;
    }
    std::printf("game start answered with a padding member, answers up to %s\n", limit.c_str());
    std::printf("normal answer: peak %.1f MiB (%s)\n", *baseline.peak / kMiB, baseline.result.c_str());
    std::printf("%10s %12s %12s %10s  %s\n", "answer", "peak", "growth", "growth/size", "answer was");
    for (const int mebibytes : {1, 10, 50, 200}) {
        const double size = mebibytes * kMiB;
        server.setFault("ios_app/gameStartRequest", "huge:" + std::to_string(static_cast<long>(size)));
        const auto outcome =
            startGame(server, folder / ("phone-" + std::to_string(mebibytes)), driverArguments);
        const double peak = outcome.peak.value_or(0);
        std::printf("%7d MiB %8.1f MiB %8.1f MiB %10.2f  %s\n", mebibytes, peak / kMiB,
                    (peak - *baseline.peak) / kMiB, (peak - *baseline.peak) / size, outcome.result.c_str());
    }
    server.stop();
    return 0;
}
