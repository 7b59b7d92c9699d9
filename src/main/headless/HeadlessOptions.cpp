/*
 * Turns the program's arguments into a HeadlessOptions, starting from the build's defaults. parse
 * handles the options without a value itself and looks the others up in a table that maps each
 * name to a setter. A setter checks its value, stores it and returns an empty string, or returns
 * an error text and leaves the options as they were; parse stops at the first error. Only a run
 * through all the arguments yields options.
 */
#include "main/headless/HeadlessOptions.h"

#include <functional>
#include <map>

#include "BuildSettings.h"
#include "main/EntryOptions.h"
#include "main/headless/CommandArguments.h"
#include "main/headless/StoreCommand.h"

namespace headless {

namespace {

using Setter = std::function<std::string(HeadlessOptions&, const std::string&)>;

std::string setDataDir(HeadlessOptions& options, const std::string& value) {
    if (value.empty())
        return "--data-dir must name a folder";
    options.dataDir = value;
    return "";
}

std::string setResources(HeadlessOptions& options, const std::string& value) {
    if (value.empty())
        return "--resources must name a folder";
    options.resourcesDir = value;
    return "";
}

std::string setSettleSeconds(HeadlessOptions& options, const std::string& value) {
    const auto seconds = CommandArguments::number(value);
    // Zero is refused as well as negative values, since it would leave a settle no time to wait.
    if (!seconds || *seconds <= 0)
        return "--settle-seconds must be a number of seconds above 0";
    options.settleSeconds = *seconds;
    return "";
}

std::string setMaxAnswerBytes(HeadlessOptions& options, const std::string& value) {
    const auto bytes = CommandArguments::number(value);
    // The value is read as a double, so comparing it with its truncated self finds fractions: 1.5
    // becomes 1 and is refused, 4096 stays equal and passes. 0.5 already fails the lower bound.
    if (!bytes || *bytes < 1 || *bytes != static_cast<double>(static_cast<long long>(*bytes)))
        return "--max-answer-bytes must be a whole number of bytes above 0";
    options.maxAnswerBytes = static_cast<std::size_t>(*bytes);
    return "";
}

std::string addStoreSetting(HeadlessOptions& options, const std::string& value) {
    if (value.empty())
        return "--store needs a store setting";
    // Repeated --store options add up in the order given, whereas a repeated --data-dir or
    // --resources keeps the last value. The text is only tested for being empty here; StoreCommand
    // judges it when the settings are carried out.
    options.storeSettings.push_back(value);
    return "";
}

std::string setCrashAt(HeadlessOptions& options, const std::string& value) {
    // An empty value is refused too, because an empty crashAt stands for no crash; leaving the
    // option out is the way to ask for that.
    if (value != "payment" && value != "purchased" && value != "finish")
        return "--crash-at must be payment, purchased or finish";
    options.crashAt = value;
    return "";
}

// The table is built on the first call and shared by later ones. An option listed here must take a
// value, because parse demands a following argument for it; --help, -h and --fast-clock are
// therefore kept out.
const std::map<std::string, Setter>& valueOptions() {
    static const std::map<std::string, Setter> table = {
        {"--platform-url", entry::setPlatformUrl<HeadlessOptions>},
        {"--site-url", entry::setSiteUrl<HeadlessOptions>},
        {"--data-dir", setDataDir},
        {"--device-id-dir", entry::setDeviceIdDir<HeadlessOptions>},
        {"--device", entry::setDevice<HeadlessOptions>},
        {"--system-version", entry::setSystemVersion<HeadlessOptions>},
        {"--resources", setResources},
        {"--settle-seconds", setSettleSeconds},
        {"--max-answer-bytes", setMaxAnswerBytes},
        {"--store", addStoreSetting},
        {"--crash-at", setCrashAt},
    };
    return table;
}

}  // namespace

HeadlessOptions HeadlessOptions::defaults() {
    HeadlessOptions options;
    options.platformUrl = BuildSettings::kPlatformBaseUrl;
    options.siteUrl = BuildSettings::kSiteBaseUrl;
    // Should no profile have this name, a default-constructed one is used, so the field is filled
    // either way.
    options.device = platform::DeviceProfile::named("phone").value_or(platform::DeviceProfile{});
    options.resourcesDir = QUARLO_RESOURCES_DIR;
    return options;
}

// Arguments are taken from left to right and the first one that ends the parse decides the
// outcome: "--help" before an unknown option asks for help, after it the error is returned.
HeadlessOptions::Parsed HeadlessOptions::parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    HeadlessOptions options = defaults();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            return parsed;
        }
        if (name == "--fast-clock") {
            options.fastClock = true;
            continue;
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        if (i + 1 >= arguments.size()) {
            parsed.error = name + " needs a value";
            return parsed;
        }
        // The increment consumes the value, so the loop goes on with the argument after it. The
        // value is taken as it stands, even if it looks like an option: "--data-dir --help" names
        // a folder "--help".
        if (auto error = option->second(options, arguments[++i]); !error.empty()) {
            parsed.error = error;
            return parsed;
        }
    }
    // Set only here, so that after an error or a request for help the caller finds no half-filled
    // options.
    parsed.options = options;
    return parsed;
}

std::string HeadlessOptions::usage() {
    return "usage: quarlo-headless [--platform-url URL/] [--site-url URL] [--data-dir DIR]\n"
           "                       [--device-id-dir DIR] [--device phone|phone-4in|tablet]\n"
           "                       [--system-version V] [--fast-clock]\n"
           "                       [--resources DIR] [--settle-seconds S] [--max-answer-bytes N]\n"
           "                       [--store SETTING]... [--crash-at STEP]\n"
           "The device identifier is kept in DIR of --device-id-dir, by default the folder \"device\" "
           "beside\n"
           "the data folder (or $XDG_DATA_HOME/quarlo-device), where a new data folder finds it again as a\n"
           "reinstalled app does; give each phone that runs beside another a folder of its own.\n"
           "Reads one command per line on standard input and answers each with one JSON line:\n"
           "  tree | alerts | web | links [VIEW] | events | tap NAME | tap-at X Y | alert-tap INDEX\n"
           "  navigate URL [TYPE [VIEW]] | background | foreground | resign | active | open-url URL\n"
           "  push JSON | token HEX | advance SECONDS | idle | store [SETTING] | quit\n"
           "Blank lines and lines starting with # are skipped. Each answer comes once the app has settled:\n"
           "no I/O in flight and nothing due; with --fast-clock the clock jumps to the timers of the next\n"
           "two minutes, and later ones wait for \"advance\". A settle waits at most S seconds of real time\n"
           "(20 unless given): a request in flight holds it, also one that hangs until its time-out, which\n"
           "runs on the loop's clock like every other timer. An answer longer than N bytes (the build's\n"
           "limit unless given) counts as a failed request.\n"
           "The simulated store approves every payment; a store SETTING (the command or --store) is one of\n"
           "  " +
           std::string(StoreCommand::usage());
}

}  // namespace headless
