#include <array>
#include <string>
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

std::string removingAll(std::string text, const std::string& piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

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
// still finds a key that opens the text.
std::string TavrineCommon::getLinkKeyValue(const std::string& text, const std::string& key) {
    std::string::size_type begin = 0;
    while (true) {
        const auto end = text.find('@', begin);
        const std::string part =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (part.starts_with(key))
            return removingAll(part, key + "=");
        if (end == std::string::npos)
            return "";
        begin = end + 1;
    }
}
