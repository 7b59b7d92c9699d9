// The app's start-up on a fresh phone, from the launch to the first request of a game page, against the
// operator server; and, beside it, a plain libsoup client that sends the very requests the app sent up to
// that page, one after the other. The ratio of the two is the cost of the system over the network work
// itself (goal: at most 1.3 with the phones on a real disk).
//
// Both sides are measured in rounds that take turns (system, plain client, system, ...), so that a change
// in the machine's load touches both sides of a round alike; each round gives a ratio, and the figure is
// the median of those ratios, with its quartiles to show how steady the run was. Both ends of every
// measure are on the real clock: from just before the launch to the time the operator server logged the
// game page's request.
//
// Two modes, each with an untimed first round:
//   in-process     the headless driver made in this process, against PlainClient in this process; what a
//                  process does once (loading GIO's modules, registering types) is charged to neither;
//   whole-process  quarlo-headless started as a program, against startup_plain_client started as one.
//
//   --rounds=N          rounds per mode (30 unless given)
//   --phone-folder=DIR  where the phones' folders are made (the temporary folder unless given); the
//                       summary names its file system, since a disk and tmpfs differ most in what a
//                       flush to the disk costs

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlainClient.h"
#include "main/headless/HeadlessDriver.h"
#include "support/DriverProcess.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDefaultRounds = 30;
constexpr double kPlainClientSeconds = 60;

struct Settings {
    int rounds = kDefaultRounds;
    std::string phoneFolder;
};

// A private folder below a chosen parent, removed with everything in it when it goes.
class PhoneFolder {
  public:
    explicit PhoneFolder(const std::string& parent) {
        std::string pattern = parent + "/startup-bench-XXXXXX";
        if (g_mkdtemp_full(pattern.data(), 0700))
            path_ = pattern;
    }
    ~PhoneFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    PhoneFolder(const PhoneFolder&) = delete;
    PhoneFolder& operator=(const PhoneFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A fresh phone: its data folder and the device identifier's folder, gone with the round.
struct Phone {
    std::string folder;
    std::string data() const { return folder + "/data"; }
    std::string ids() const { return folder + "/ids"; }
};

struct Figures {
    std::vector<double> systemMs;
    std::vector<double> plainMs;
    std::vector<double> ratios;
};

struct Bench {
    Settings settings;
    std::unique_ptr<testsupport::TempFolder> serverFolder;
    std::unique_ptr<PhoneFolder> phones;
    std::unique_ptr<testsupport::OperatorServerProcess> server;
    // The requests of one start-up of the app, through the first game page.
    std::vector<nlohmann::json> sequence;
    std::string sequenceFile;
    int phonesMade = 0;
    Figures inProcess;
    Figures wholeProcess;
};

Bench& bench() {
    static Bench shared;
    return shared;
}

bool isGamePage(const nlohmann::json& request) {
    return request.value("server", "") == "site" && request.value("method", "") == "GET";
}

// The log's time of a request, in microseconds on the real clock.
std::optional<gint64> loggedAt(const nlohmann::json& request) {
    GDateTime* time = g_date_time_new_from_iso8601(request.value("time", "").c_str(), nullptr);
    if (!time)
        return std::nullopt;
    const gint64 micros = g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
    g_date_time_unref(time);
    return micros;
}

// The requests from the index on, through the first game page; empty when no game page came.
std::vector<nlohmann::json> untilGamePage(std::size_t from) {
    const auto all = bench().server->requests();
    for (std::size_t i = from; i < all.size(); ++i)
        if (isGamePage(all[i]))
            return {all.begin() + static_cast<std::ptrdiff_t>(from),
                    all.begin() + static_cast<std::ptrdiff_t>(i + 1)};
    return {};
}

// Milliseconds from the start of the run to the server's log of its game page; none when the run failed
// or no game page came.
std::optional<double> timed(const std::function<bool()>& run) {
    const std::size_t mark = bench().server->requests().size();
    const gint64 start = g_get_real_time();
    if (!run())
        return std::nullopt;
    const auto requests = untilGamePage(mark);
    const auto end = requests.empty() ? std::nullopt : loggedAt(requests.back());
    if (!end)
        return std::nullopt;
    return static_cast<double>(*end - start) / 1000.0;
}

Phone newPhone() {
    return {bench().phones->path() + "/phone-" + std::to_string(bench().phonesMade++)};
}

void removePhone(const Phone& phone) {
    std::error_code ignored;
    std::filesystem::remove_all(phone.folder, ignored);
}

// The launch through the notes and the start button, in this process.
bool systemInProcess(const Phone& phone) {
    headless::HeadlessOptions options = headless::HeadlessOptions::defaults();
    options.platformUrl = bench().server->platformUrl();
    options.siteUrl = bench().server->siteUrl();
    options.dataDir = phone.data();
    options.deviceIdDir = phone.ids();
    options.fastClock = true;
    auto driver = std::make_unique<headless::HeadlessDriver>(options);
    driver->launch();
    driver->execute("tap tag:1");
    driver->execute("tap nextButton");
    return driver->frontScreen() == "TavrineViewController";
}

// The same, with the driver as a program of its own; the commands are all in its input from the start.
bool systemProcess(const Phone& phone) {
    e2e::DriverProcess driver(phone.data(), bench().server->platformUrl(), bench().server->siteUrl(),
                              {"--device-id-dir", phone.ids()});
    const auto [answer, status] = driver.endInput("tap tag:1\ntap nextButton\nquit\n");
    return answer.value("ok", false) && status == 0;
}

bool plainInProcess() {
    return PlainClient(bench().server->platformUrl(), bench().server->siteUrl()).replay(bench().sequence);
}

bool plainProcess() {
    testsupport::ChildProcess client({QUARLO_STARTUP_PLAIN_CLIENT_PATH, bench().server->platformUrl(),
                                      bench().server->siteUrl(), bench().sequenceFile});
    return client.started() && client.wait(kPlainClientSeconds) == 0;
}

struct Mode {
    const char* name;
    bool (*system)(const Phone&);
    bool (*plain)();
    Figures Bench::*figures;
};

constexpr Mode kModes[] = {
    {"in-process", systemInProcess, plainInProcess, &Bench::inProcess},
    {"whole-process", systemProcess, plainProcess, &Bench::wholeProcess},
};

// One round: the system on a fresh phone, then the plain client; none when either failed.
std::optional<std::pair<double, double>> round(const Mode& mode) {
    const Phone phone = newPhone();
    const auto system = timed([&] { return mode.system(phone); });
    removePhone(phone);
    const auto plain = system ? timed(mode.plain) : std::nullopt;
    if (!system || !plain)
        return std::nullopt;
    return std::make_pair(*system, *plain);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

void runRounds(benchmark::State& state, const Mode& mode) {
    Figures& figures = bench().*mode.figures;
    for (auto _ : state) {
        const auto times = round(mode);
        if (!times) {
            state.SkipWithError("a start-up did not reach the game page");
            break;
        }
        state.SetIterationTime(times->first / 1000.0);
        figures.systemMs.push_back(times->first);
        figures.plainMs.push_back(times->second);
        figures.ratios.push_back(times->first / times->second);
    }
    state.counters["plain_ms"] = median(figures.plainMs);
    state.counters["ratio"] = median(figures.ratios);
    state.counters["requests"] = static_cast<double>(bench().sequence.size());
}

// The untimed first start-up, which also records the requests the plain client sends, and a first round
// of each mode.
bool warmUp() {
    const std::size_t mark = bench().server->requests().size();
    const Phone phone = newPhone();
    const bool reached = systemInProcess(phone);
    removePhone(phone);
    bench().sequence = untilGamePage(mark);
    if (!reached || bench().sequence.empty())
        return false;
    bench().sequenceFile = *bench().serverFolder / "sequence.jsonl";
    std::ofstream file(bench().sequenceFile);
    for (const auto& request : bench().sequence)
        file << request.dump() << '\n';
    file.close();
    return std::all_of(std::begin(kModes), std::end(kModes), [](const Mode& mode) { return round(mode); });
}

std::string fileSystemOf(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x01021994:
            return "tmpfs";
        case 0xEF53:
            return "ext4 (disk)";
        case 0x9123683E:
            return "btrfs (disk)";
        case 0x58465342:
            return "xfs (disk)";
        case 0x794C7630:
            return "overlayfs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(info.f_type));
            return hex;
        }
    }
}

void printSummary() {
    std::printf("start-up to the first game page, phones in %s (%s), %zu requests:\n",
                bench().phones->path().c_str(), fileSystemOf(bench().phones->path()).c_str(),
                bench().sequence.size());
    for (const auto& mode : kModes) {
        const Figures& figures = bench().*mode.figures;
        if (figures.ratios.empty()) {
            std::printf("  %-13s no figures, a run failed\n", mode.name);
            continue;
        }
        std::printf(
            "  %-13s system %.1f ms, plain client %.1f ms, ratio %.2f (median of %zu rounds; quartiles "
            "%.2f-%.2f)\n",
            mode.name, median(figures.systemMs), median(figures.plainMs), median(figures.ratios),
            figures.ratios.size(), quantile(figures.ratios, 0.25), quantile(figures.ratios, 0.75));
    }
    std::printf("  goal: a ratio of at most 1.3 on a disk\n");
}

// Takes the benchmark's own options out of the arguments; false on one it cannot read.
bool readSettings(int& argc, char** argv, Settings& settings) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0) {
            settings.rounds = std::atoi(argument.c_str() + 9);
            if (settings.rounds < 1)
                return false;
        } else if (argument.rfind("--phone-folder=", 0) == 0) {
            settings.phoneFolder = argument.substr(15);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!readSettings(argc, argv, bench().settings)) {
        std::fprintf(stderr, "startup_bench: --rounds needs a number of 1 or more\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench().serverFolder = std::make_unique<testsupport::TempFolder>();
    const std::string parent =
        bench().settings.phoneFolder.empty() ? std::string(g_get_tmp_dir()) : bench().settings.phoneFolder;
    bench().phones = std::make_unique<PhoneFolder>(parent);
    if (bench().phones->path().empty()) {
        std::fprintf(stderr, "startup_bench: cannot make a folder in %s\n", parent.c_str());
        return 1;
    }
    bench().server = std::make_unique<testsupport::OperatorServerProcess>(bench().serverFolder->path());
    if (!bench().server->running()) {
        std::fprintf(stderr, "startup_bench: the operator server did not start\n");
        return 1;
    }
    if (!warmUp())
        std::fprintf(stderr, "startup_bench: the untimed first start-up or a first round failed\n");
    for (const auto& mode : kModes)
        benchmark::RegisterBenchmark((std::string("BM_StartUp/") + mode.name).c_str(),
                                     [&mode](benchmark::State& state) { runRounds(state, mode); })
            ->Iterations(bench().settings.rounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    bench().server->stop();
    bench().server.reset();
    bench().phones.reset();
    bench().serverFolder.reset();
    return 0;
}
