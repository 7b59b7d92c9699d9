#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/TavrineCommon.h"
#include "platform/Text.h"

namespace {

// The keys in the order in which they are tested; this order, not the codes, decides between keys.
constexpr std::array<std::pair<const char*, TavrineCommon::LinkAction>, 7> kLinkKeys{{
    {"url", TavrineCommon::LinkActionUrl},
    {"app_start", TavrineCommon::LinkActionAppStart},
    {"regist_device_time", TavrineCommon::LinkActionRegistDeviceTime},
    {"play_movie", TavrineCommon::LinkActionPlayMovie},
    {"save_image", TavrineCommon::LinkActionSaveImage},
    {"new_fullscreen_webview_url", TavrineCommon::LinkActionNewFullscreenWebviewUrl},
    {"new_webview_url", TavrineCommon::LinkActionNewWebviewUrl},
}};

}  // namespace

int TavrineCommon::checkLinkKey(const std::string& command) {
    for (const auto& [key, action] : kLinkKeys)
        if (searchLinkKey(command, key))
            return action;
    return LinkActionNone;
}

bool TavrineCommon::searchLinkKey(const std::string& text, const std::string& key) {
    return platform::Text::contains(text, "@" + key);
}

// The part before the first "@" takes part in the walk too, so a command written without its prefix
// still finds a key that opens the text. Each part is looked at once and in place, so the walk takes one
// pass over the command.
std::string TavrineCommon::getLinkKeyValue(const std::string& text, const std::string& key) {
    const std::string_view command(text);
    std::string::size_type begin = 0;
    while (true) {
        const auto end = command.find('@', begin);
        const std::string_view part =
            command.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (part.starts_with(key))
            return platform::Text::removingAll(part, key + "=");
        if (end == std::string_view::npos)
            return "";
        begin = end + 1;
    }
}
