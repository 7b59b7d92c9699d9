/*
 * Converts colours between text and components from 0 to 1. A leading "#" sends the text to the
 * hexadecimal reader, and other text is looked up as a name; both give no value for text they do
 * not know. Writing goes the other way and includes alpha.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace platform::ui {

std::optional<Color> Color::named(const std::string& name) {
    // Built once, at the first lookup. Names match by exact case.
    static const std::map<std::string, Color> colors = {
        {"clear", clear()},
        {"white", white()},
        {"black", black()},
        {"gray", gray()},
        {"lightGray", {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
        {"darkGray", {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
    };
    auto it = colors.find(name);
    if (it == colors.end())
        return std::nullopt;
    return it->second;
}

std::optional<Color> Color::fromHex(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    // Alpha starts at 1, so the six-digit form is opaque.
    double parts[4] = {0, 0, 0, 1};
    // Each pass reads two digits into one component: in "#FF8000" the pair "80" gives 8 * 16 + 0 =
    // 128, stored as 128 / 255, about 0.502.
    for (std::size_t i = 1, part = 0; i < text.size(); i += 2, ++part) {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        parts[part] = value / 255.0;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<Color> Color::parse(const std::string& text) {
    if (!text.empty() && text[0] == '#')
        return fromHex(text);
    return named(text);
}

std::string Color::hex() const {
    // Clamping keeps each component within two digits. Halves round up, so 0.5 gives 127.5, then
    // 128, written as 80.
    auto byte = [](double component) {
        return static_cast<unsigned>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    // One "#", eight digits and the terminating zero.
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue),
                  byte(alpha));
    return buffer;
}

}  // namespace platform::ui
