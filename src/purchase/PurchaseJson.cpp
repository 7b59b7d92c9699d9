/*
 * Writes JSON text by hand: object joins the members in the order given and passes keys and quoted
 * values through escaped, which works byte by byte.
 */
#include "purchase/PurchaseJson.h"

#include <cstdio>

#include "platform/Text.h"

std::string PurchaseJson::escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string PurchaseJson::object(const std::vector<Member>& members) {
    std::string out = "{";
    for (const auto& member : members) {
        // Only the opening brace gives size 1, so every member but the first gets a comma.
        if (out.size() > 1)
            out += ",";
        out += "\"" + escaped(member.key) + "\":";
        const std::string value = member.value.value_or(platform::Text::kAbsentObject);
        // A raw member without a value still goes out quoted, as the absent text.
        out += member.raw && member.value ? value : "\"" + escaped(value) + "\"";
    }
    return out + "}";
}
