// quarlo-headless: the system on the display-less Linux platform, one JSON answer per command line.

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "main/headless/HeadlessDriver.h"
#include "main/headless/InputLines.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"

namespace {

// A day: the driver waits for its next command for as long as the input stays open.
constexpr double kLongestWait = 24 * 3600;

bool writeAnswer(const nlohmann::json& answer) {
    // Bytes of a command that are not UTF-8 come back as replacement characters instead of failing the dump.
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    return static_cast<bool>(std::cout);
}

bool isCommand(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

int runCommands(headless::HeadlessDriver& driver) {
    platform::LinuxRunLoop& loop = driver.linuxPlatform().runLoop();
    headless::InputLines input(0, loop.context());
    while (!driver.quitRequested()) {
        driver.runUntil([&input] { return input.ready(); }, kLongestWait);
        const auto line = input.next();
        if (!line) {
            if (input.ready())
                break;
            continue;
        }
        if (!line->tooLong && !isCommand(line->text))
            continue;
        const auto answer = line->tooLong
                                ? nlohmann::json{{"ok", false}, {"error", "the command line is too long"}}
                                : driver.execute(line->text);
        if (!writeAnswer(answer))
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away must end the driver through a failed write, not kill it.
    signal(SIGPIPE, SIG_IGN);
    const auto parsed = headless::HeadlessOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << headless::HeadlessOptions::usage();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "quarlo-headless: " << parsed.error << "\n" << headless::HeadlessOptions::usage();
        return 2;
    }
    headless::HeadlessDriver driver(*parsed.options);
    if (auto error = driver.applyStoreOptions(); !error.empty()) {
        std::cerr << "quarlo-headless: " << error << "\n";
        return 2;
    }
    driver.launch();
    return runCommands(driver);
}
