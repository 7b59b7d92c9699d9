/*
 * Builds the two halves of the user agent that HttpClient joins: the web engine's own text,
 * evaluated once and kept in a program slot, and a suffix filled from a template on each call. The
 * suffix draws on the device profile, the carrier and the stored sns id, so an id written by
 * storeAnswerSnsId shows up in the next request.
 */
#include "net/WebAccessUtil.h"

#include <memory>
#include <utility>

#include "common/UserDefaultsKeys.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/UserDefaults.h"
#include "platform/WebEngine.h"

namespace {

constexpr const char* kCustomTemplate =
    "; HestralWebview/__WEBVIEWAPP_VERSION__; DeviceName/__BUILD_MODEL__; TelService/__TELSERVICE__/; "
    "OpensocialOwnerId/__SNS_ID__/; AppId/__APP_ID__/";
// The version the game site expects in the user agent; it does not follow the application's own version.
constexpr const char* kWebViewAppVersion = "1.1.0";
constexpr const char* kUnknown = "unknown";

// The web engine's own user agent, read once per run.
constinit platform::ProgramSlot<std::string> defaultUserAgent;

// The field with every CR, LF and NUL taken out, so a stored value or a device text that holds one still
// gives a user agent that the loading sends.
std::string userAgentField(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

// The search resumes behind the inserted value, so a value that contains its own placeholder
// cannot make the loop run forever. With "au" inserted at position 10, it goes on at 12.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

void WebAccessUtil::captureDefaultUserAgent() {
    getDefaultUserAgentString();
}

std::string WebAccessUtil::getDefaultUserAgentString() {
    return defaultUserAgent.get([] {
        auto* engine = platform::current().webEngine;
        // Without a web engine the empty text is what the slot keeps, so the engine has to be in
        // place before the first call of the run.
        return std::make_shared<std::string>(
            engine ? engine->evaluateScriptInHiddenWebView("navigator.userAgent") : std::string());
    });
}

std::string WebAccessUtil::getCustomUserAgentString(const std::string& appId) {
    const auto& services = platform::current();
    const auto snsId = services.userDefaults->stringForKey(UserDefaultsKeys::kSnsId);
    // The app id is inserted as given, unlike the device texts and the sns id, so the caller must
    // pass one without CR, LF or NUL.
    const std::pair<const char*, std::string> replacements[] = {
        {"__WEBVIEWAPP_VERSION__", kWebViewAppVersion},
        {"__BUILD_MODEL__",
         userAgentField(platform::DeviceModelLookup::modelName(services.deviceProfile.modelIdentifier))},
        {"__TELSERVICE__", userAgentField(getTelephonyService())},
        {"__SNS_ID__", userAgentField(snsId.value_or(kUnknown))},
        {"__APP_ID__", appId},
    };
    std::string text = kCustomTemplate;
    for (const auto& [placeholder, value] : replacements)
        replaceAll(text, placeholder, value);
    return text;
}

std::string WebAccessUtil::getTelephonyService() {
    static const std::pair<const char*, const char*> codes[] = {
        {"ソフトバンクモバイル", "softbank"},
        {"KDDI", "au"},
        {"ドコモ", "docomo"},
    };
    const auto& carrier = platform::current().deviceProfile.carrierName;
    if (!carrier)
        return kUnknown;
    // Only an exact match is translated: "KDDI" gives "au", while a longer name containing it is
    // returned unchanged. Such free text is why getCustomUserAgentString filters the result.
    for (const auto& [name, code] : codes)
        if (*carrier == name)
            return code;
    return *carrier;
}

bool WebAccessUtil::fitsUserAgent(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; built from the pointer alone, the
    // view would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void WebAccessUtil::storeAnswerSnsId(const std::optional<std::string>& snsId) {
    auto* defaults = platform::current().userDefaults;
    if (!defaults || (snsId && !fitsUserAgent(*snsId)))
        return;
    // Once the key is removed, getCustomUserAgentString writes "unknown" in place of the id.
    if (snsId)
        defaults->setString(UserDefaultsKeys::kSnsId, *snsId);
    else
        defaults->removeObjectForKey(UserDefaultsKeys::kSnsId);
}
