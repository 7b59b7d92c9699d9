/*
 * Turns the window's presentation chain, view trees and running animations into JSON, and finds a
 * view by a slash-separated path. Both directions walk the live model through the same accessors,
 * and nothing is cached between calls. A dump leaves unloaded views unloaded, whereas a lookup may
 * load the view of the controller it starts from.
 */
#include "platform/ui/ViewDump.h"

#include <algorithm>
#include <charconv>
#include <deque>

#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

namespace platform::ui {

using nlohmann::json;

namespace {

json rectJson(const Rect& rect) {
    return json::array({rect.x, rect.y, rect.width, rect.height});
}

// The JSON shape follows the type held: four numbers for a rectangle, one for a double, two scale
// factors for a transform. Color is taken without a test, so a further type in the variant needs
// its own branch or std::get throws.
json valueJson(const AnimatedValue& value) {
    if (const auto* rect = std::get_if<Rect>(&value))
        return rectJson(*rect);
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* transform = std::get_if<Transform>(&value))
        return json::array({transform->sx, transform->sy});
    return std::get<Color>(value).hex();
}

const char* propertyName(AnimatedProperty property) {
    switch (property) {
        case AnimatedProperty::Frame:
            return "frame";
        case AnimatedProperty::Alpha:
            return "alpha";
        case AnimatedProperty::Transform:
            return "transform";
        case AnimatedProperty::BackgroundColor:
            return "backgroundColor";
    }
    return "";
}

json animationsJson() {
    const RunLoop* loop = platform::current().runLoop;
    // Without a run loop the clock counts as 0. An end time of 10.5 at 10.25 leaves 0.25
    // remaining; one already past gives 0, not a negative number.
    const double now = loop ? loop->now() : 0;
    json animations = json::array();
    for (const AnimationRecord* record : Animator::shared().active()) {
        json changes = json::array();
        for (const auto& change : record->changes) {
            const View* view = change.view.get();
            // A view can be destroyed while its animation is still listed; its change is skipped
            // and the record stays, perhaps with no changes.
            if (!view)
                continue;
            changes.push_back({{"view", ViewDump::describe(*view)},
                               {"property", propertyName(change.property)},
                               {"from", valueJson(change.from)},
                               {"to", valueJson(change.to)}});
        }
        animations.push_back({{"id", record->id},
                              {"delay", record->delay},
                              {"duration", record->duration},
                              {"remaining", std::max(0.0, record->endTime() - now)},
                              {"changes", std::move(changes)}});
    }
    return animations;
}

// A "tag:" segment is settled by the number alone and never tried as an outlet name. The whole
// rest must parse: "tag:12" matches tag 12, while "tag:", "tag:12x" and a number too large for int
// match nothing. "tag:0" matches any view whose tag was left at its default.
bool matches(const View& view, const std::string& segment) {
    if (segment.rfind("tag:", 0) == 0) {
        int tag = 0;
        const char* begin = segment.data() + 4;
        const char* end = segment.data() + segment.size();
        const auto [last, error] = std::from_chars(begin, end, tag);
        return error == std::errc() && last == end && begin != end && view.tag() == tag;
    }
    if (view.outletName() == segment)
        return true;
    return view.viewController() && view.viewController()->className() == segment;
}

// Searches level by level, front-most sibling first, and leaves out the starting view. With
// subviews [A, B] and C inside B the order is B, A, C, so a near match wins over a deeper one.
View* findDescendant(View& from, const std::string& segment) {
    std::deque<View*> queue;
    for (auto it = from.subviews().rbegin(); it != from.subviews().rend(); ++it)
        queue.push_back(it->get());
    while (!queue.empty()) {
        View* view = queue.front();
        queue.pop_front();
        if (matches(*view, segment))
            return view;
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
            queue.push_back(it->get());
    }
    return nullptr;
}

}  // namespace

json ViewDump::viewToJson(const View& view, bool includeInvisible) {
    json out = {{"class", view.className()}};
    if (!view.outletName().empty())
        out["outlet"] = view.outletName();
    if (view.tag() != 0)
        out["tag"] = view.tag();
    if (view.viewController())
        out["controller"] = view.viewController()->className();
    // bounds() is in the view's own coordinates, as the conversion expects, so the "frame" written
    // here is in window coordinates and differs from view.frame() for nested views.
    out["frame"] = rectJson(view.convertRectToWindow(view.bounds()));
    out["alpha"] = view.alpha();
    out["hidden"] = view.isHidden();
    if (!view.transform().isIdentity())
        out["transform"] = json::array({view.transform().sx, view.transform().sy});
    if (view.isInAnimation())
        out["animating"] = true;
    view.describe(out);
    json subviews = json::array();
    for (const auto& child : view.subviews()) {
        // Skipping a child drops its whole subtree. The view passed in by the caller is not
        // tested. Since animated values are set at once, a view fading out to 0 is already missing
        // while the fade runs.
        if (!includeInvisible && (child->isHidden() || child->alpha() < View::kMinimumTouchAlpha))
            continue;
        subviews.push_back(viewToJson(*child, includeInvisible));
    }
    if (!subviews.empty())
        out["subviews"] = std::move(subviews);
    return out;
}

json ViewDump::toJson(Window& window, bool includeInvisible) {
    json screens = json::array();
    for (ViewController* controller : window.presentationChain()) {
        // isViewLoaded comes first because view() would load the view and run viewDidLoad.
        // Controllers whose view is out of the window are listed without a "view" entry.
        const bool onScreen = controller->isViewLoaded() && controller->view().window() == &window;
        json screen = {{"controller", controller->className()}, {"onScreen", onScreen}};
        if (onScreen)
            screen["view"] = viewToJson(controller->view(), includeInvisible);
        screens.push_back(std::move(screen));
    }
    return {{"screenSize", json::array({window.screenSize().width, window.screenSize().height})},
            {"applicationFrame", rectJson(window.applicationFrame())},
            {"statusBarHidden", window.isStatusBarHidden()},
            {"networkActivityIndicator", window.isNetworkActivityIndicatorVisible()},
            {"screens", std::move(screens)},
            {"animations", animationsJson()}};
}

std::string ViewDump::toText(Window& window, bool includeInvisible) {
    // The indent of -1 keeps the text on one line, and the replace handler substitutes invalid
    // UTF-8 where dump would otherwise throw.
    return toJson(window, includeInvisible).dump(-1, ' ', false, json::error_handler_t::replace);
}

View* ViewDump::find(Window& window, const std::string& path) {
    std::vector<std::string> segments;
    // Empty segments are dropped: "a//b/" gives "a" and "b". When no slash is left, min turns npos
    // into the path's length, and the next start ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (segments.empty())
        return nullptr;
    const auto chain = window.presentationChain();
    // Searching from the end of the chain lets the later of two controllers of the same class win.
    auto named = std::find_if(chain.rbegin(), chain.rend(), [&](const ViewController* controller) {
        return controller->className() == segments[0];
    });
    ViewController* start = named != chain.rend() ? *named : window.topViewController();
    if (!start)
        return nullptr;
    View* current = &start->view();
    // The first segment is used up only if it named a controller; otherwise it is looked up below
    // the top controller's view. Each step keeps its first match without backtracking, so "a/b"
    // fails if the first "a" holds no "b", even when another "a" does.
    for (std::size_t i = named != chain.rend() ? 1 : 0; i < segments.size() && current; ++i)
        current = findDescendant(*current, segments[i]);
    return current;
}

// Gives a short label such as "View title tag:7", leaving out an empty outlet name and a tag of 0.
std::string ViewDump::describe(const View& view) {
    std::string text = view.className();
    if (!view.outletName().empty())
        text += " " + view.outletName();
    if (view.tag() != 0)
        text += " tag:" + std::to_string(view.tag());
    return text;
}

}  // namespace platform::ui
