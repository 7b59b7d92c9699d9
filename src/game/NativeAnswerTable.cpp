#include "game/NativeAnswerTable.h"

#include <map>

namespace {

// Made on first use, so registrations that run while the program's statics are made, in whatever order,
// always find it. The routes are code, not state, so a reset of the program keeps them.
std::map<std::string, NativeAnswerRoute>& routes() {
    static std::map<std::string, NativeAnswerRoute> table;
    return table;
}

}  // namespace

NativeAnswerTable::Registration::Registration(
    std::initializer_list<std::pair<const char*, NativeAnswerRoute>> entries) {
    for (const auto& [code, route] : entries)
        if (routes().emplace(code, route).second)
            codes_.emplace_back(code);
}

NativeAnswerTable::Registration::~Registration() {
    for (const std::string& code : codes_)
        routes().erase(code);
}

const NativeAnswerRoute* NativeAnswerTable::routeFor(const std::string& code) {
    const auto found = routes().find(code);
    return found == routes().end() ? nullptr : &found->second;
}
