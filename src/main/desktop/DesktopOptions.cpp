/*
 * Turns the arguments after the program name into options, an error message or a request for help.
 * Parsing starts from the build's defaults and walks the arguments once, left to right; a table
 * leads from each option that takes a value to a setter, which checks the value and stores it in
 * the options being built. A setter gives an empty string on success, and any other text ends the
 * parse. The options are handed out only once every argument has been accepted.
 */
#include "main/desktop/DesktopOptions.h"

#include <charconv>
#include <functional>
#include <map>

#include "BuildSettings.h"
#include "main/EntryOptions.h"
#include "platform/gtk/GtkApplicationHost.h"

namespace desktop {

namespace {

using Setter = std::function<std::string(DesktopOptions&, const std::string&)>;

std::string setFolder(std::optional<std::string>& field, const char* name, const std::string& value) {
    if (value.empty())
        return std::string(name) + " must name a folder";
    field = value;
    return "";
}

std::string setScale(DesktopOptions& options, const std::string& value) {
    int scale = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
    // from_chars stops at the first character that does not fit a number and reports no error for
    // it, so the end is compared too: "2x" yields 2 but stops before the "x" and is refused. "4"
    // parses fully and fails the range.
    if (error != std::errc() || end != value.data() + value.size() || scale < 1 ||
        scale > DesktopOptions::kMaxScale)
        return "--scale must be 1, 2 or 3";
    options.scale = scale;
    // entry::setDevice carries this scale over to the profile it loads, so "--scale 3 --device
    // tablet" and the reverse order give the same device.
    options.device.scale = scale;
    return "";
}

std::string setToken(DesktopOptions& options, const std::string& value) {
    // The text is kept and parsed again when the app starts, where the result is used without a
    // check; this test is what makes that possible.
    if (!platform::GtkApplicationHost::parseToken(value))
        return "--token needs pairs of hexadecimal digits";
    options.token = value;
    return "";
}

const std::map<std::string, Setter>& valueOptions() {
    // Built on the first call and shared afterwards. Options without a value are not listed, as
    // parse handles them before the lookup.
    static const std::map<std::string, Setter> table = {
        {"--platform-url", entry::setPlatformUrl<DesktopOptions>},
        {"--site-url", entry::setSiteUrl<DesktopOptions>},
        {"--data-dir", [](auto& o, const auto& v) { return setFolder(o.dataDir, "--data-dir", v); }},
        {"--device-id-dir", entry::setDeviceIdDir<DesktopOptions>},
        {"--device", entry::setDevice<DesktopOptions>},
        {"--system-version", entry::setSystemVersion<DesktopOptions>},
        {"--scale", setScale},
        {"--push", [](auto& o, const auto& v) { return setFolder(o.pushFile, "--push", v); }},
        {"--token", setToken},
        {"--screenshot-dir",
         [](auto& o, const auto& v) { return setFolder(o.screenshotDir, "--screenshot-dir", v); }},
        {"--resources",
         [](auto& o, const auto& v) {
             if (v.empty())
                 return std::string("--resources must name a folder");
             o.resourcesDir = v;
             return std::string();
         }},
    };
    return table;
}

}  // namespace

DesktopOptions DesktopOptions::defaults() {
    DesktopOptions options;
    options.platformUrl = BuildSettings::kPlatformBaseUrl;
    options.siteUrl = BuildSettings::kSiteBaseUrl;
    options.device = platform::DeviceProfile::named("phone").value_or(platform::DeviceProfile{});
    options.device.scale = 2;
    options.resourcesDir = QUARLO_RESOURCES_DIR;
    return options;
}

DesktopOptions::Parsed DesktopOptions::parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    DesktopOptions options = defaults();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Help ends the parse at once, so mistakes after it go unreported, while one before it has
        // already returned its error.
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            return parsed;
        }
        if (name == "--trace") {
            options.trace = true;
            continue;
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end() && name.rfind("-", 0) != 0 && !options.url) {
            options.url = name;
            continue;
        }
        if (option == valueOptions().end()) {
            parsed.error = options.url && name.rfind("-", 0) != 0 ? "only one address may be given"
                                                                  : "unknown option " + name;
            return parsed;
        }
        if (i + 1 >= arguments.size()) {
            parsed.error = name + " needs a value";
            return parsed;
        }
        // The next argument is the value whatever it looks like: "--data-dir --trace" names a
        // folder "--trace". The increment keeps the loop from reading it again as an option.
        if (auto error = option->second(options, arguments[++i]); !error.empty()) {
            parsed.error = error;
            return parsed;
        }
    }
    parsed.options = options;
    return parsed;
}

std::string DesktopOptions::usage() {
    return "usage: quarlo [--platform-url URL/] [--site-url URL] [--data-dir DIR] [--device-id-dir DIR]\n"
           "              [--device phone|phone-4in|tablet] [--system-version V] [--scale 1|2|3]\n"
           "              [--push FILE] [--token HEX] [--screenshot-dir DIR] [--trace] [--resources DIR]\n"
           "              [ADDRESS]\n"
           "Runs the app in a window. While it runs, a second start hands --push FILE (a JSON payload),\n"
           "--token HEX (the push device token) and an address of the app's own scheme to it.\n"
           "The device identifier is kept in DIR of --device-id-dir, by default the folder \"device\" "
           "beside\n"
           "the data folder (or $XDG_DATA_HOME/quarlo-device), where it outlives the data folder as it does "
           "a\n"
           "reinstall; give each phone that runs beside another a folder of its own.\n";
}

}  // namespace desktop
