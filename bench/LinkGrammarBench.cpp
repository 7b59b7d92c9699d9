// The in-page command grammar on commands of 1 MB, as the game screen parses a "link:app_control"
// command: the prefix removed wherever it stands, the action code found, the value of its key read. The
// shapes are those that cost most per byte: the prefix over and over, a value full of "key=", and a
// command of nothing but parts. A parse that is linear in the command's length takes a few milliseconds
// for each.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "common/TavrineCommon.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kCommandBytes = 1 << 20;

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

std::string commandOfShape(int shape) {
    const std::string prefix = TavrineCommon::kLinkCommandPrefix;
    switch (shape) {
        case 0:
            return repeated(prefix, kCommandBytes) + "@url=http://a.example/";
        case 1:
            return prefix + "@url=" + repeated("url=", kCommandBytes);
        default:
            return prefix + repeated("@x", kCommandBytes) + "@save_image=http://a.example/i.png";
    }
}

void parseCommand(benchmark::State& state) {
    const std::string url = commandOfShape(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string command = platform::Text::removingAll(url, TavrineCommon::kLinkCommandPrefix);
        const int code = TavrineCommon::checkLinkKey(command);
        const char* key = code == TavrineCommon::LinkActionUrl ? "url" : "save_image";
        std::string value = TavrineCommon::getLinkKeyValue(command, key);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(url.size()));
}

}  // namespace

BENCHMARK(parseCommand)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
