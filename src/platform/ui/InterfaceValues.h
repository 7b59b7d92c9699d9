#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

// Readers of the value kinds of interface files. Each gives the value, or an error text (in Error)
// saying what was expected; none throws.
class InterfaceValues {
  public:
    using Error = std::optional<std::string>;

    static Error readNumber(const nlohmann::json& value, double& out);
    static Error readUnitNumber(const nlohmann::json& value, double& out);   // 0..1
    static Error readNonNegative(const nlohmann::json& value, double& out);  // 0 or more
    static Error readPositive(const nlohmann::json& value, double& out);     // above 0
    static Error readInteger(const nlohmann::json& value, int& out);
    static Error readCount(const nlohmann::json& value, int& out);  // an integer of 0 or more
    static Error readBool(const nlohmann::json& value, bool& out);
    static Error readString(const nlohmann::json& value, std::string& out);
    static Error readRect(const nlohmann::json& value, Rect& out);        // [x, y, width, height]
    static Error readPoint(const nlohmann::json& value, Point& out);      // [x, y]
    static Error readSize(const nlohmann::json& value, Size& out);        // [width, height]
    static Error readScale(const nlohmann::json& value, Transform& out);  // [sx, sy]
    static Error readColor(const nlohmann::json& value, Color& out);
    static Error readAutoresizing(const nlohmann::json& value, unsigned& out);
    // An object from state names ("normal", "highlighted", "selected", "disabled") to texts.
    static Error readStates(const nlohmann::json& value, std::map<ControlState, std::string>& out);

    // A name out of a table.
    template <typename T>
    static Error readName(const nlohmann::json& value, const std::map<std::string, T>& names, T& out) {
        std::string name;
        if (readString(value, name) || !names.count(name))
            return "expected one of " + listNames(names);
        out = names.at(name);
        return std::nullopt;
    }

  private:
    static Error readPair(const nlohmann::json& value, double& first, double& second);
    template <typename T>
    static std::string listNames(const std::map<std::string, T>& names) {
        std::string list;
        for (const auto& entry : names)
            list += (list.empty() ? "\"" : ", \"") + entry.first + "\"";
        return list;
    }
};

}  // namespace platform::ui
