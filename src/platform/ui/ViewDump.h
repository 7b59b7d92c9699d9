#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/View.h"

namespace platform::ui {

class Window;

// The view model as JSON, for the headless driver's tree command and for tests: the status bar, the
// presented screens (root first), the view tree of each screen that is on screen, and the animations
// that run. Frames are in window coordinates, transforms applied.
//
// View paths: segments joined by "/". The first may name a presented controller by class name; without
// one the path starts at the front-most screen. Each further segment finds the nearest descendant
// (breadth first, front-most first) whose outlet name is the segment, whose controller has that class
// name (a child screen such as a menu), or, for "tag:N", whose tag is N:
// "AppTopViewController/nextButton", "TavrineViewController/TavrineMenuViewController/closeButton",
// "tag:1".
class ViewDump {
  public:
    // Without includeInvisible, hidden and transparent views (alpha < 0.01) are left out with their
    // subviews.
    static nlohmann::json toJson(Window& window, bool includeInvisible = false);
    static nlohmann::json viewToJson(const View& view, bool includeInvisible = false);
    // toJson as one line of text; texts that are not valid UTF-8 get replacement characters instead of
    // failing the dump.
    static std::string toText(Window& window, bool includeInvisible = false);

    static View* find(Window& window, const std::string& path);
    // "Button nextButton tag:3", for reports.
    static std::string describe(const View& view);
};

}  // namespace platform::ui
