#pragma once

#include "platform/DeviceProfile.h"

namespace platform::ui {

using Size = platform::Size;

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle in points. Containment is half-open, as on the phone platform: the right and bottom
// edges belong to the neighbour.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Point center() const { return {x + width / 2, y + height / 2}; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
    bool operator==(const Rect&) const = default;
};

// The only transform screens use: a scale about the view's centre.
struct Transform {
    double sx = 1;
    double sy = 1;

    static Transform identity() { return {}; }
    static Transform scale(double sx, double sy) { return {sx, sy}; }
    bool isIdentity() const { return sx == 1 && sy == 1; }
    bool operator==(const Transform&) const = default;
};

}  // namespace platform::ui
