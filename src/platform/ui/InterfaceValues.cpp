/*
 * Turns JSON values into the types that view setters take. The kind of a value is tested before it
 * is converted or indexed, since the JSON library throws on a wrong conversion and does not check
 * a const index. The simple readers carry the others: readPoint, readSize and readScale go through
 * readPair, which goes through readNumber, and each replaces the inner error with a text of its
 * own. An engaged result means failure, and the output may be partly written by then, so use it
 * only after success.
 */
#include "platform/ui/InterfaceValues.h"

#include <cmath>
#include <cstdint>

#include "platform/ui/View.h"

namespace platform::ui {

using nlohmann::json;

// Takes whole numbers as well as fractions, so 3 and 3.0 both pass.
InterfaceValues::Error InterfaceValues::readNumber(const json& value, double& out) {
    if (!value.is_number())
        return "expected a number";
    out = value.get<double>();
    // The range tests in the readers below depend on this: every comparison with NaN is false, so
    // NaN would otherwise pass as a number from 0 to 1.
    if (!std::isfinite(out))
        return "expected a finite number";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readUnitNumber(const json& value, double& out) {
    // The order matters: out is compared only once readNumber has succeeded. Both ends are
    // allowed, so 0 and 1 pass and 1.01 fails.
    if (readNumber(value, out) || out < 0 || out > 1)
        return "expected a number from 0 to 1";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readNonNegative(const json& value, double& out) {
    if (readNumber(value, out) || out < 0)
        return "expected a number of 0 or more";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readPositive(const json& value, double& out) {
    if (readNumber(value, out) || out <= 0)
        return "expected a number above 0";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readInteger(const json& value, int& out) {
    // A number written as 3.0 is a floating-point value to the JSON library and is refused here.
    if (!value.is_number_integer())
        return "expected an integer";
    const auto wide = value.get<long long>();
    if (wide < INT32_MIN || wide > INT32_MAX)
        return "expected a 32-bit integer";
    out = static_cast<int>(wide);
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readCount(const json& value, int& out) {
    if (readInteger(value, out) || out < 0)
        return "expected an integer of 0 or more";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readBool(const json& value, bool& out) {
    if (!value.is_boolean())
        return "expected true or false";
    out = value.get<bool>();
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readString(const json& value, std::string& out) {
    if (!value.is_string())
        return "expected a text";
    out = value.get<std::string>();
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readRect(const json& value, Rect& out) {
    const Error expected = "expected [x, y, width, height] with a width and height of 0 or more";
    // The length is tested before any element is read, as value[i] must exist.
    if (!value.is_array() || value.size() != 4)
        return expected;
    // The parts are gathered here first, so a failure leaves out unchanged. [-10, -5, 100, 44]
    // passes, since only the width and height must not be negative.
    double parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (readNumber(value[i], parts[i]))
            return expected;
    }
    if (parts[2] < 0 || parts[3] < 0)
        return expected;
    out = {parts[0], parts[1], parts[2], parts[3]};
    return std::nullopt;
}

// If the second number is bad, the first has already been written.
InterfaceValues::Error InterfaceValues::readPair(const json& value, double& first, double& second) {
    if (!value.is_array() || value.size() != 2 || readNumber(value[0], first) || readNumber(value[1], second))
        return "expected two numbers";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readPoint(const json& value, Point& out) {
    if (readPair(value, out.x, out.y))
        return "expected [x, y]";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readSize(const json& value, Size& out) {
    if (readPair(value, out.width, out.height) || out.width < 0 || out.height < 0)
        return "expected [width, height] of 0 or more";
    return std::nullopt;
}

// The sign is not checked, so a negative or zero scale passes. Only sx and sy are written.
InterfaceValues::Error InterfaceValues::readScale(const json& value, Transform& out) {
    if (readPair(value, out.sx, out.sy))
        return "expected the scale [sx, sy]";
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readColor(const json& value, Color& out) {
    std::string text;
    std::optional<Color> color;
    // readString returns an error, so the negation means that a text was read. A value that is not
    // a text and a text that does not parse both leave color empty and share one error.
    if (!readString(value, text))
        color = Color::parse(text);
    if (!color)
        return "expected a colour: \"#RRGGBB\", \"#RRGGBBAA\" or a name such as \"white\"";
    out = *color;
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readAutoresizing(const json& value, unsigned& out) {
    static const std::map<std::string, unsigned> flags = {
        {"flexibleLeftMargin", AutoresizingFlexibleLeftMargin},
        {"flexibleWidth", AutoresizingFlexibleWidth},
        {"flexibleRightMargin", AutoresizingFlexibleRightMargin},
        {"flexibleTopMargin", AutoresizingFlexibleTopMargin},
        {"flexibleHeight", AutoresizingFlexibleHeight},
        {"flexibleBottomMargin", AutoresizingFlexibleBottomMargin},
    };
    if (!value.is_array())
        return "expected a list of " + listNames(flags);
    unsigned mask = 0;
    // The flags are joined bit by bit: ["flexibleWidth", "flexibleHeight"] sets both, a repeated
    // name changes nothing, and an empty list gives 0. One unknown name fails the whole list and
    // leaves out as it was.
    for (const auto& entry : value) {
        unsigned flag = 0;
        if (auto error = readName(entry, flags, flag))
            return error;
        mask |= flag;
    }
    out = mask;
    return std::nullopt;
}

InterfaceValues::Error InterfaceValues::readStates(const json& value,
                                                   std::map<ControlState, std::string>& out) {
    static const std::map<std::string, ControlState> states = {
        {"normal", ControlState::Normal},
        {"highlighted", ControlState::Highlighted},
        {"selected", ControlState::Selected},
        {"disabled", ControlState::Disabled},
    };
    // The names come in the sorted order of the map: "disabled", "highlighted", "normal",
    // "selected".
    const std::string expected = "expected an object from " + listNames(states) + " to texts";
    if (!value.is_object())
        return expected;
    // Entries are added to out without clearing it, and those before a bad one stay in it. An
    // empty object succeeds and adds nothing.
    for (const auto& [key, text] : value.items()) {
        if (!states.count(key) || !text.is_string())
            return expected;
        out[states.at(key)] = text.get<std::string>();
    }
    return std::nullopt;
}

}  // namespace platform::ui
