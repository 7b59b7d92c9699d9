#include <string_view>
#include <vector>

#include "common/TavrineCommon.h"

namespace {

// Every separator splits, so empty pieces between, before and after separators are kept.
std::vector<std::string_view> splitAll(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

StringDictionary TavrineCommon::parseParam(const std::optional<std::string>& text) {
    StringDictionary result;
    if (!text)
        return result;
    for (std::string_view item : splitAll(*text, '&')) {
        const auto pieces = splitAll(item, '=');
        // An item without "=" or with more than one "=" keeps its key but loses its value.
        result[std::string(pieces.front())] = pieces.size() == 2 ? std::string(pieces.back()) : std::string();
    }
    return result;
}
