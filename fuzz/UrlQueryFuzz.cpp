// Addresses and query texts from pages and opening URLs: WebAccessUtil::parseURL,
// TavrineCommon::parseParam and the percent decoding of stored addresses.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/TavrineCommon.h"
#include "fuzz/FuzzSupport.h"
#include "net/WebAccessUtil.h"
#include "platform/Text.h"

namespace {

bool holdsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

// The separators split the text, so no key or value can hold one; a URL's query follows its last "?".
void checkQuery(const std::string& text, const StringDictionary& query, const char* separators) {
    const auto items = static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')) + 1;
    fuzz::expect(query.size() <= items, "a query has at most one entry per item");
    for (const auto& [key, value] : query) {
        fuzz::expect(!holdsAny(key, separators), "a query key holds no separator");
        fuzz::expect(!holdsAny(value, separators), "a query value holds no separator");
    }
}

void checkPercentDecoding(const std::string& text) {
    const auto decoded = platform::Text::removingPercentEncoding(text);
    if (!decoded)
        return;
    fuzz::expect(decoded->size() <= text.size(), "decoding never lengthens a text");
    fuzz::expect(platform::Text::isValidUtf8(*decoded), "a decoded text is UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::bytesOf(data, size);
    checkQuery(text, TavrineCommon::parseParam(text), "&=");
    checkQuery(text, WebAccessUtil::parseURL(text), "&=?");
    checkPercentDecoding(text);
    return 0;
}
