/*
 * Carries out the commands that act as the user's finger or as a web page: touches on views and
 * points, taps on alert buttons, and navigations. Each handler checks its words, finds its target
 * on the current screens, acts, settles and then builds the answer. The settle can close screens
 * and alerts, so what the answer needs from the target is taken beforehand, or the target is
 * looked up again afterwards.
 */
#include <utility>

#include "main/headless/CommandArguments.h"
#include "main/headless/HeadlessDriver.h"
#include "platform/AlertCenter.h"
#include "platform/Platform.h"
#include "platform/WebViewBackend.h"
#include "platform/linux/HeadlessWebViewBackend.h"
#include "platform/ui/ViewDump.h"
#include "platform/ui/Window.h"

namespace headless {

using nlohmann::json;

namespace {

const char* statusName(platform::ui::TouchStatus status) {
    using platform::ui::TouchStatus;
    switch (status) {
        case TouchStatus::Delivered:
            return "delivered";
        case TouchStatus::ButtonFired:
            return "buttonFired";
        case TouchStatus::ButtonDisabled:
            return "buttonDisabled";
        case TouchStatus::NothingHit:
            return "nothingHit";
        case TouchStatus::OtherViewHit:
            return "otherViewHit";
        case TouchStatus::NotInWindow:
            return "notInWindow";
        case TouchStatus::Blocked:
            return "blocked";
    }
    return "unknown";
}

// A touch that reached no view, or not the one asked for, is a failed command: the answer says why.
json touchAnswer(const platform::ui::TouchResult& result) {
    // "ok" follows delivered() and not one particular status, while "status" carries the exact
    // outcome in both cases.
    json answer = {{"ok", result.delivered()}, {"status", statusName(result.status)}};
    if (!result.hitView.empty())
        answer["view"] = result.hitView;
    if (!result.delivered())
        answer["error"] = std::string("the touch was not delivered: ") + statusName(result.status);
    return answer;
}

struct NavigationName {
    const char* name;
    platform::NavigationType type;
};
// The words accepted as the second argument of "navigate"; navigationType compares them exactly,
// so "Link" is not found.
constexpr NavigationName kNavigationTypes[] = {
    {"link", platform::NavigationType::LinkClicked},
    {"form", platform::NavigationType::FormSubmitted},
    {"back", platform::NavigationType::BackForward},
    {"reload", platform::NavigationType::Reload},
    {"resubmit", platform::NavigationType::FormResubmitted},
    {"other", platform::NavigationType::Other},
};

// A name of the table or the phone platform's number (0 to 5).
std::optional<platform::NavigationType> navigationType(const std::string& text) {
    for (const auto& entry : kNavigationTypes) {
        if (text == entry.name)
            return entry.type;
    }
    // Reached only when no name matched. The range test comes before the cast, so that "6" or "-1"
    // gives nullopt and not a value outside the enumeration.
    if (const auto number = CommandArguments::integer(text); number && *number >= 0 && *number <= 5)
        return static_cast<platform::NavigationType>(*number);
    return std::nullopt;
}

}  // namespace

json HeadlessDriver::tap(const std::string& arguments) {
    if (arguments.empty())
        return {{"ok", false}, {"error", "tap needs a view: an outlet name, a path or tag:N"}};
    platform::ui::Window* shown = window();
    // Without a window the view is null too, so both cases end in the same error and shown is not
    // null past the check.
    platform::ui::View* view = shown ? platform::ui::ViewDump::find(*shown, arguments) : nullptr;
    if (!view)
        return {{"ok", false}, {"error", "no view " + arguments + " on the presented screens"}};
    // The result is taken before the settle and the view is not used after it, since the tap may
    // close the screen that holds the view.
    const auto result = shown->tapView(*view);
    settle();
    return touchAnswer(result);
}

json HeadlessDriver::tapAt(const std::string& arguments) {
    const auto words = CommandArguments::words(arguments);
    // The word count is tested before indexing, so a wrong count leaves both values empty and ends
    // in the error below. "10 20" gives the point (10, 20); "10" or "10 20 30" is refused.
    const auto x = words.size() == 2 ? CommandArguments::number(words[0]) : std::nullopt;
    const auto y = words.size() == 2 ? CommandArguments::number(words[1]) : std::nullopt;
    if (!x || !y)
        return {{"ok", false}, {"error", "tap-at needs two numbers: X Y"}};
    platform::ui::Window* shown = window();
    if (!shown)
        return {{"ok", false}, {"error", "there is no window yet"}};
    const auto result = shown->touchAt({*x, *y});
    settle();
    return touchAnswer(result);
}

json HeadlessDriver::alertTap(const std::string& arguments) {
    const auto index = CommandArguments::integer(arguments);
    if (!index || *index < 0)
        return {{"ok", false}, {"error", "alert-tap needs a button index"}};
    platform::AlertCenter* center = platform::current().alertCenter;
    if (!center || center->alerts().empty())
        return {{"ok", false}, {"error", "no alert is showing"}};
    // The last alert in the list is the front one. It is copied because the tap can remove it from
    // the center, and the answer still needs its texts.
    const platform::Alert front = center->alerts().back();
    if (!center->tapFrontButton(*index))
        return {{"ok", false}, {"error", "the front alert has no button " + arguments}};
    settle();
    // The center decides which indexes it accepts. Should it accept one beyond the listed buttons,
    // such as 2 with two buttons, the name is left empty and the list is not read past its end.
    const std::string button =
        static_cast<std::size_t>(*index) < front.buttons.size() ? front.buttons[*index] : "";
    return {{"ok", true}, {"title", front.title}, {"message", front.message}, {"button", button}};
}

// The page of the game web view, or of the web view at the view path given, makes a navigation.
json HeadlessDriver::navigate(const std::string& arguments) {
    const auto words = CommandArguments::words(arguments);
    if (words.empty() || words.size() > 3)
        return {{"ok", false}, {"error", "navigate needs an address and, optionally, a type and a web view"}};
    // One word means a followed link. The web view is the third word, so naming one requires a
    // type as well: "URL back" goes to the game web view, "URL back PATH" to the one at PATH.
    const auto type = words.size() >= 2 ? navigationType(words[1]) : platform::NavigationType::LinkClicked;
    if (!type)
        return {{"ok", false}, {"error", "unknown navigation type " + words[1]}};
    const std::string path = words.size() == 3 ? words[2] : "";
    std::string error;
    platform::HeadlessWebViewBackend* web = webViewAt(path, error);
    if (!web)
        return {{"ok", false}, {"error", error}};
    web->simulateNavigation(words[0], *type);
    settle();
    // The navigation may have closed the screen that held the web view.
    error.clear();
    // The earlier pointer may be dangling after the settle, so the path is resolved anew. Finding
    // nothing now is still a success, answered with a null address.
    web = webViewAt(path, error);
    if (!web)
        return {{"ok", true}, {"url", nullptr}, {"loading", false}};
    return {{"ok", true}, {"url", web->committedUrl()}, {"loading", web->isLoading()}};
}

}  // namespace headless
