// The in-page command grammar ("link:app_control@key=value...") of TavrineCommon, which any page the
// game screen shows can send. The input's first line is a key to look up besides the system's own keys;
// the rest is the command.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/TavrineCommon.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The keys of the grammar, in the order in which the system tests them.
constexpr std::array<const char*, 7> kKeys{
    "url",
    "app_start",
    "regist_device_time",
    "play_movie",
    "save_image",
    "new_fullscreen_webview_url",
    "new_webview_url",
};

void checkKey(const std::string& command, const std::string& key) {
    const bool present = TavrineCommon::searchLinkKey(command, key);
    const std::string value = TavrineCommon::getLinkKeyValue(command, key);
    fuzz::expect(value.find('@') == std::string::npos, "a value ends at the next \"@\"");
    fuzz::expect(value.size() <= command.size(), "a value is no longer than its command");
    // Only the part before the first "@" can begin with the key without "@" in front of it.
    if (!present && command.compare(0, key.size(), key) != 0)
        fuzz::expect(value.empty(), "a key that the command does not hold gives no value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz::bytesOf(data, size);
    const std::size_t lineEnd = bytes.find('\n');
    const std::string key = lineEnd == std::string::npos ? std::string("url") : bytes.substr(0, lineEnd);
    const std::string command = lineEnd == std::string::npos ? bytes : bytes.substr(lineEnd + 1);

    const int action = TavrineCommon::checkLinkKey(command);
    fuzz::expect(
        action >= TavrineCommon::LinkActionNone && action <= TavrineCommon::LinkActionRegistDeviceTime,
        "the action is one of the known codes");
    if (action != TavrineCommon::LinkActionNone)
        fuzz::expect(command.find('@') != std::string::npos, "an action needs a key after \"@\"");
    for (const char* known : kKeys)
        checkKey(command, known);
    checkKey(command, key);
    return 0;
}
