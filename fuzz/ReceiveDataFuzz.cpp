// Server answers as WebAccessUtil::parseReceiveData reads them: any body, from any server.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/WebAccessUtil.h"

namespace {

// A body that a JSON reader takes for an object must read as a dictionary. When its members were read
// at all (an answer nested too deeply reads as one without members), each is there, and a string member
// keeps its text exactly.
void checkObjectAnswer(const std::string& body, const std::optional<StringDictionary>& answer) {
    // The reference reader takes a NUL byte for the end of its input, which the system rightly does not.
    if (body.find('\0') != std::string::npos)
        return;
    const auto document = nlohmann::ordered_json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return;
    fuzz::expect(answer.has_value(), "a JSON object answer reads as a dictionary");
    if (answer->empty())
        return;
    for (const auto& [key, value] : document.items()) {
        const auto member = answer->find(key);
        fuzz::expect(member != answer->end(), "every member of an object answer is read");
        if (value.is_string())
            fuzz::expect(member->second == value.get<std::string>(), "a string member keeps its text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body = fuzz::bytesOf(data, size);
    const auto answer = WebAccessUtil::parseReceiveData(body);
    checkObjectAnswer(body, answer);
    return 0;
}
