/*
 * Runs the driver as an app on a simulated phone and gathers the evidence the crash tests judge. A
 * first run goes through the preloaded shim, which counts file operations and may kill the
 * process; a later launch on the same Phone works on the same folders and so meets whatever the
 * first left behind. Results come from two sides: the files on the phone, and the requests the
 * server recorded after a mark taken before the launch.
 */
#include "CrashSupport.h"

#include <glib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DemoPlayer.h"
#include "platform/Files.h"

namespace crash {

namespace {

// Bounds reachGame, so a launch that is stuck ends as not reached instead of looping forever.
constexpr int kMostSteps = 16;

// A file that cannot be opened gives an empty text; the callers below rely on that for files that
// may not exist.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of a form field in a body ("" when it is missing).
std::optional<std::string> formField(const std::string& body, const std::string& name) {
    std::size_t at = 0;
    // In "a=1&b=2" the first item ends at 3 and the next starts at 4; the second ends at the
    // body's size, 7, which moves at to 8 and stops the loop. The "=" in the comparison keeps a
    // name from matching a longer one. Values are returned as sent, without percent-decoding.
    while (at <= body.size()) {
        const std::size_t end = std::min(body.find('&', at), body.size());
        const std::string item = body.substr(at, end - at);
        if (item.rfind(name + "=", 0) == 0)
            return item.substr(name.size() + 1);
        at = end + 1;
    }
    return std::nullopt;
}

bool visible(const nlohmann::json& view) {
    // The null test comes first because value() throws on anything but an object. A view without
    // an alpha counts as invisible, and one still fading in does too until it passes 0.99.
    return !view.is_null() && view.value("alpha", 0.0) > 0.99 && !view.value("hidden", false);
}

}  // namespace

std::unique_ptr<e2e::DriverProcess> Phone::driver(const testsupport::OperatorServerProcess& server,
                                                  const std::vector<std::string>& environment) const {
    return std::make_unique<e2e::DriverProcess>(data(), server.platformUrl(), server.siteUrl(),
                                                std::vector<std::string>{"--device-id-dir", ids()},
                                                environment);
}

std::string Phone::deviceId() const {
    // With exceptions turned off, missing or broken JSON gives a discarded value, which is no
    // object and so ends as an empty identifier.
    const auto ids = nlohmann::json::parse(fileText(this->ids() + "/DeviceIds.json"), nullptr, false);
    if (!ids.is_object())
        return "";
    for (const auto& [domain, keys] : ids.items())
        for (const auto& [key, value] : keys.items())
            if (value.is_string())
                return value.get<std::string>();
    return "";
}

std::optional<std::string> Phone::recordGuestUid() const {
    sqlite3* db = nullptr;
    std::optional<std::string> guest;
    // Opened read-only, so looking at the record cannot create a missing database; that case gives
    // none.
    if (sqlite3_open_v2((data() + "/Documents/UserInfoModel.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT e_guest_uid FROM UserInfo", -1, &select, nullptr) == SQLITE_OK &&
            sqlite3_step(select) == SQLITE_ROW) {
            // SQL NULL arrives as a null pointer, from which no std::string may be built. The text
            // is copied here because finalising the statement invalidates it.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            guest = text ? std::optional<std::string>(text) : std::nullopt;
        }
        sqlite3_finalize(select);
    }
    // Also needed after a failed open, which usually still allocates a handle; closing a null one
    // does nothing.
    sqlite3_close(db);
    return guest;
}

std::vector<std::string> Phone::temporaryFiles() const {
    std::vector<std::string> found;
    std::error_code error;
    // With an error code the walk does not throw: a folder that cannot be read ends it, and the
    // files found so far are returned.
    for (auto entry = std::filesystem::recursive_directory_iterator(folder(), error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The HTTP cache keeps files of its own naming.
        if (entry->path().string().find("/HttpCache/") == std::string::npos &&
            platform::Files::isTemporaryName(name))
            found.push_back(entry->path().string());
    }
    return found;
}

FirstRun runFirstLaunchAndGameStart(const testsupport::OperatorServerProcess& server, const Phone& phone,
                                    std::optional<long long> killAt) {
    const std::string countFile = phone.folder() + "/count";
    const std::string noteFile = phone.folder() + "/note";
    // A driver built with AddressSanitizer would refuse a library preloaded before the sanitizer's runtime.
    std::vector<std::string> environment = {
        std::string("LD_PRELOAD=") + QUARLO_CRASH_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
        "QUARLO_CRASH_ROOT=" + phone.folder(), "QUARLO_CRASH_COUNT=" + countFile,
        "QUARLO_CRASH_NOTE=" + noteFile};
    // Without a kill point the shim only counts.
    if (killAt)
        environment.push_back("QUARLO_CRASH_AT=" + std::to_string(*killAt));
    auto driver = phone.driver(server, environment);
    // Stops at the first command that is not answered with ok, as when the process has been killed
    // on the way.
    for (const char* command : {"tap tag:1", "tap nextButton", "tree"})
        if (!driver->command(command).value("ok", false))
            break;
    FirstRun run;
    run.exitStatus = driver->quit();
    run.killedAt = fileText(noteFile);
    // The note is the proof of a kill, since the shim writes it just before the signal. An exit
    // status alone could also mean that the driver failed by itself.
    run.killed = !run.killedAt.empty();
    // The count is written as the process ends normally, so a killed run has none to read.
    if (!run.killed && run.exitStatus == 0)
        run.operations = std::atoll(fileText(countFile).c_str());
    return run;
}

bool reachGame(e2e::DriverProcess& driver) {
    for (int step = 0; step < kMostSteps; ++step) {
        const auto tree = driver.command("tree");
        const std::string front = e2e::Answers::frontScreen(tree);
        if (front == "TavrineViewController")
            return true;
        const auto alerts = driver.command("alerts").value("alerts", nlohmann::json::array());
        // Alerts go first, and the last in the list is answered with its button 0. One without
        // buttons is passed over, so the screen is tried instead.
        if (!alerts.empty() && !alerts.back().value("buttons", nlohmann::json::array()).empty()) {
            driver.command("alert-tap 0");
        } else if (front == "AppTopViewController" &&
                   visible(e2e::Answers::view(tree, "AppTopViewController", "nextButton"))) {
            driver.command("tap nextButton");
        } else if (front != "AppTopViewController" || !driver.command("tap tag:1").value("ok", false)) {
            // Reached on any other screen, or when the title screen refuses the tap.
            driver.command("advance 1");
        }
    }
    return false;
}

Launch launchToGame(const testsupport::OperatorServerProcess& server, const Phone& phone) {
    // Marked before the driver starts, so that requests of earlier runs are left out; the requests
    // are read after quit, when the driver has finished sending.
    const std::size_t mark = server.requests().size();
    auto driver = phone.driver(server);
    Launch launch;
    launch.reached = reachGame(*driver);
    launch.exitStatus = driver->quit();
    const Sent sent(requestsSince(server, mark));
    launch.identifiers = sent.identifiers();
    launch.player = sent.lastGuestUid();
    return launch;
}

// Keeps sending order and duplicates, so a caller can check every use and notice a single
// deviating one.
std::vector<std::string> Sent::identifiers() const {
    std::vector<std::string> found;
    for (const auto& request : requests_) {
        const std::string body = request.value("body", "");
        for (const char* field : {"phone_identifier_key", "terminal_key"})
            if (auto value = formField(body, field))
                found.push_back(*value);
    }
    return found;
}

std::optional<std::string> Sent::lastGuestUid() const {
    static const std::string kName = "CakeCookie[guest_uid]=";
    std::optional<std::string> last;
    for (const auto& request : requests_) {
        const std::string cookies = request.value("headers", nlohmann::json::object()).value("Cookie", "");
        const auto at = cookies.find(kName);
        if (at == std::string::npos)
            continue;
        const auto start = at + kName.size();
        // For "CakeCookie[guest_uid]=7; x=1" start is 22 and the semicolon is at 23, which gives
        // "7". With no semicolon the length becomes huge and substr cuts it at the end of the
        // text.
        last = cookies.substr(start, cookies.find(';', start) - start);
    }
    return last;
}

int Sent::count(const std::string& pathEnd) const {
    int found = 0;
    for (const auto& request : requests_) {
        const std::string path = request.value("path", "");
        // The size test keeps the subtraction from wrapping below zero. With "/b" as the ending,
        // "/a/b" is compared from position 2 and counts.
        if (path.size() >= pathEnd.size() &&
            path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            ++found;
    }
    return found;
}

std::vector<nlohmann::json> requestsSince(const testsupport::OperatorServerProcess& server,
                                          std::size_t from) {
    const auto all = server.requests();
    // Clamped, so a mark beyond the list gives an empty result instead of an invalid iterator.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// Derives the expected player from the identifier alone, so a test can compare it with what the
// launch really sent and stored.
std::string guestUidOfDevice(const std::string& deviceId) {
    return DemoPlayer::guestUidFor(DemoPlayer::snsIdForDevice(deviceId));
}

}  // namespace crash
