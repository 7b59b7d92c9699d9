// startup_plain_client PLATFORM_URL SITE_URL REQUESTS: the start-up benchmark's plain client as a program of
// its own, for the benchmark's whole-process mode. REQUESTS holds one operator-server log line per request;
// they are sent in order. The exit status is 0 when every request got an answer.

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PlainClient.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_plain_client PLATFORM_URL SITE_URL REQUESTS\n");
        return 2;
    }
    std::vector<nlohmann::json> requests;
    std::ifstream file(argv[3]);
    for (std::string line; std::getline(file, line);) {
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object())
            requests.push_back(std::move(parsed));
    }
    if (requests.empty()) {
        std::fprintf(stderr, "startup_plain_client: no requests in %s\n", argv[3]);
        return 2;
    }
    return PlainClient(argv[1], argv[2]).replay(requests) ? 0 : 1;
}
