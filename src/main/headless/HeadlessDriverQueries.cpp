#include "main/headless/EventLog.h"
#include "main/headless/HeadlessDriver.h"
#include "main/headless/PageLinks.h"
#include "platform/AlertCenter.h"
#include "platform/Platform.h"
#include "platform/linux/HeadlessWebViewBackend.h"
#include "platform/linux/HeadlessWebViewFactory.h"
#include "platform/ui/ViewDump.h"
#include "platform/ui/Window.h"

namespace headless {

using nlohmann::json;

// The presented screens, root first. A screen covered by another keeps its views, and shows them again
// when it is uncovered, so its last state is part of the answer too (marked by "onScreen" false).
json HeadlessDriver::tree(const std::string&) {
    platform::ui::Window* shown = window();
    if (!shown)
        return {{"ok", true}, {"screens", json::array()}};
    json answer = platform::ui::ViewDump::toJson(*shown);
    const auto chain = shown->presentationChain();
    json& screens = answer["screens"];
    for (std::size_t i = 0; i < chain.size() && i < screens.size(); ++i) {
        if (!screens[i].value("onScreen", false) && chain[i]->isViewLoaded())
            screens[i]["view"] = platform::ui::ViewDump::viewToJson(chain[i]->view());
    }
    answer["ok"] = true;
    return answer;
}

json HeadlessDriver::alerts(const std::string&) {
    json list = json::array();
    if (const platform::AlertCenter* center = platform::current().alertCenter) {
        for (const auto& alert : center->alerts())
            list.push_back({{"title", alert.title}, {"message", alert.message}, {"buttons", alert.buttons}});
    }
    return {{"ok", true}, {"alerts", std::move(list)}};
}

json HeadlessDriver::web(const std::string&) {
    json list = json::array();
    const platform::HeadlessWebViewBackend* game = gameWebView();
    for (const platform::HeadlessWebViewBackend* backend : webViews_->backends()) {
        list.push_back({{"url", backend->committedUrl()},
                        {"loading", backend->isLoading()},
                        {"status", backend->pageStatusCode()},
                        {"canGoBack", backend->canGoBack()},
                        {"game", backend == game}});
    }
    return {{"ok", true}, {"webViews", std::move(list)}};
}

// The links and forms of the page committed in a web view (the game's, or the one at the view path given),
// for "navigate" to follow.
json HeadlessDriver::links(const std::string& arguments) {
    std::string error;
    const platform::HeadlessWebViewBackend* web = webViewAt(arguments, error);
    if (!web)
        return {{"ok", false}, {"error", error}};
    json list = json::array();
    for (const auto& link : PageLinks::find(web->pageBody(), web->committedUrl()))
        list.push_back({{"tag", link.tag}, {"url", link.url}});
    return {{"ok", true}, {"url", web->committedUrl()}, {"links", std::move(list)}};
}

json HeadlessDriver::events(const std::string&) {
    return {{"ok", true}, {"events", events_->take()}};
}

}  // namespace headless
