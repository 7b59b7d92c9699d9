/*
 * Runs the headless driver as a child process and reads what it answers. A command goes out as one
 * line and its answer comes back as one line of JSON; the two are paired by order alone, with no
 * ids. A failed exchange is turned into an object with "ok" false, so callers check one field for
 * a refused command and a broken pipe alike. The Answers functions do no input or output: they
 * only search JSON that a command has already returned.
 */
#include "e2e/support/DriverProcess.h"

namespace e2e {

namespace {

// Bounds the wait for the exit itself; the wait for the last answer before it has its own limit,
// kAnswerSeconds.
constexpr double kQuitSeconds = 30;

// A view is tested before its subviews, and the first match ends the search. An empty outlet name
// would match the first view that has no outlet, since a missing key reads as "".
nlohmann::json findOutlet(const nlohmann::json& view, const std::string& outlet) {
    if (!view.is_object())
        return nullptr;
    if (view.value("outlet", "") == outlet)
        return view;
    if (const auto subviews = view.find("subviews"); subviews != view.end() && subviews->is_array()) {
        for (const auto& child : *subviews) {
            if (auto found = findOutlet(child, outlet); !found.is_null())
                return found;
        }
    }
    return nullptr;
}

}  // namespace

DriverProcess::DriverProcess(const std::string& dataDir, const std::string& platformUrl,
                             const std::string& siteUrl, const std::vector<std::string>& extraArguments,
                             const std::vector<std::string>& environment) {
    // The extra arguments follow the fixed ones, so a test can add options but not take these
    // away.
    std::vector<std::string> argv = {QUARLO_HEADLESS_PATH, "--fast-clock", "--data-dir", dataDir,
                                     "--platform-url",     platformUrl,    "--site-url", siteUrl};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    process_ = std::make_unique<testsupport::ChildProcess>(argv, environment);
}

nlohmann::json DriverProcess::command(const std::string& line) {
    if (!process_->writeLine(line))
        return {{"ok", false}, {"error", "the driver does not take commands"}};
    const auto answer = process_->readLine(kAnswerSeconds);
    if (!answer)
        return {{"ok", false}, {"error", "no answer"}};
    // With exceptions turned off, text that does not parse gives a discarded value, which is not
    // an object and so ends in the error answer below.
    auto parsed = nlohmann::json::parse(*answer, nullptr, false);
    if (!parsed.is_object())
        return {{"ok", false}, {"error", "not a JSON object: " + *answer}};
    return parsed;
}

std::optional<int> DriverProcess::quit() {
    // The answer is read but not judged; only the exit status tells whether the quit worked.
    command("quit");
    process_->closeInput();
    return process_->wait(kQuitSeconds);
}

bool DriverProcess::send(const std::string& line) {
    return process_->writeLine(line);
}

std::optional<int> DriverProcess::waitForExit(double maxSeconds) {
    return process_->wait(maxSeconds);
}

void DriverProcess::kill() {
    process_->kill();
}

std::pair<nlohmann::json, std::optional<int>> DriverProcess::endInput(const std::string& text) {
    process_->write(text);
    process_->closeInput();
    const auto line = process_->readLine(kAnswerSeconds);
    auto answer = line ? nlohmann::json::parse(*line, nullptr, false) : nlohmann::json();
    // The braces evaluate left to right, so the answer is settled before the wait for the exit
    // begins. A line that is not a JSON object is also reported as "no answer".
    return {answer.is_object() ? answer : nlohmann::json{{"ok", false}, {"error", "no answer"}},
            process_->wait(kQuitSeconds)};
}

std::vector<std::string> Answers::screens(const nlohmann::json& tree) {
    std::vector<std::string> names;
    for (const auto& screen : tree.value("screens", nlohmann::json::array()))
        names.push_back(screen.value("controller", ""));
    return names;
}

std::string Answers::frontScreen(const nlohmann::json& tree) {
    const auto names = screens(tree);
    return names.empty() ? std::string() : names.back();
}

nlohmann::json Answers::view(const nlohmann::json& tree, const std::string& screen,
                             const std::string& outlet) {
    for (const auto& entry : tree.value("screens", nlohmann::json::array())) {
        // The first screen with the name decides: when it lacks the outlet the result is null,
        // even if a later screen of the same name has it.
        if (entry.value("controller", "") == screen)
            return findOutlet(entry.value("view", nlohmann::json::object()), outlet);
    }
    return nullptr;
}

std::vector<nlohmann::json> Answers::events(const nlohmann::json& answer, const std::string& type,
                                            const std::string& field, const std::string& value) {
    std::vector<nlohmann::json> found;
    for (const auto& event : answer.value("events", nlohmann::json::array())) {
        if (event.value("type", "") != type)
            continue;
        // The contains check must come first, because [] on a const object requires the key to
        // exist. A field that holds a number never matches, whatever text is asked for.
        if (!field.empty() && !(event.contains(field) && event[field].is_string() && event[field] == value))
            continue;
        found.push_back(event);
    }
    return found;
}

std::vector<std::string> Answers::screenEvents(const nlohmann::json& answer) {
    std::vector<std::string> names;
    for (const auto& event : events(answer, "screen"))
        names.push_back(event.value("screen", ""));
    return names;
}

}  // namespace e2e
