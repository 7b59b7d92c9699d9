#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/fake/FakePlatformOptions.h"

// What every fuzz target shares: the input as the byte string the system's readers take, the check
// that turns a broken promise of the code under test into a finding, and the fake platform's options.
namespace fuzz {

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
    // libFuzzer may hand an empty input as a null pointer, which std::string must not be given.
    if (size == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A result that breaks what the code under test promises is as much a finding as a crash, so it ends
// the run the same way and the fuzzer keeps the input.
inline void expect(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// The input's first byte chooses among the given number of variants and the rest is the text; none
// of the text for an empty input.
inline std::pair<std::size_t, std::string> choiceAndText(const std::string& bytes, std::size_t variants) {
    if (bytes.empty())
        return {0, std::string()};
    return {static_cast<unsigned char>(bytes.front()) % variants, bytes.substr(1)};
}

// The fake platform over the repository's resources, as the unit tests make it.
inline platform::fake::FakePlatformOptions platformOptions() {
    platform::fake::FakePlatformOptions options;
    options.resourcesDirectory = QUARLO_RESOURCES_DIR;
    return options;
}

}  // namespace fuzz
