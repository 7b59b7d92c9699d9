#pragma once

#include <optional>
#include <string>

namespace platform::ui {

// An RGBA colour, each component 0..1. The default is the clear colour, which is also what a view
// without a background shows.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    static Color clear() { return {}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color rgba(double red, double green, double blue, double alpha) {
        return {red, green, blue, alpha};
    }

    // "clear", "white", "black", "gray", "lightGray", "darkGray", "red", "green", "blue".
    static std::optional<Color> named(const std::string& name);
    // "#RRGGBB" or "#RRGGBBAA".
    static std::optional<Color> fromHex(const std::string& text);
    // A name or a hexadecimal text, as interface files write colours.
    static std::optional<Color> parse(const std::string& text);
    // "#RRGGBBAA", for dumps.
    std::string hex() const;

    bool operator==(const Color&) const = default;
};

}  // namespace platform::ui
