// The Base64 of the purchase command and report: both decoders on any text, and the round trip through
// the encoder.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "common/Base64EncDec.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::size_t kLineLength = 76;

bool isAscii(const std::string& text) {
    for (const unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

void checkDecoders(const std::string& text) {
    const auto decoded = Base64EncDec::dataWithBase64String(text);
    fuzz::expect(decoded.has_value() == isAscii(text), "the text decoder refuses exactly non-ASCII text");
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    const std::string raw =
        Base64EncDec::dataWithBase64CStringLength(text.data(), static_cast<std::int32_t>(text.size()));
    // Four characters of the alphabet give at most three bytes; everything else is skipped.
    fuzz::expect(raw.size() * 4 <= text.size() * 3, "decoding gives at most three bytes per four characters");
    if (decoded)
        fuzz::expect(*decoded == raw, "both decoders read ASCII text alike");
}

// Lines of at most 76 characters of the alphabet and "=", broken by CR LF.
void checkEncodedLines(const std::string& encoded) {
    std::size_t lineStart = 0;
    while (lineStart <= encoded.size()) {
        const std::size_t lineEnd = encoded.find("\r\n", lineStart);
        const std::string line = encoded.substr(lineStart, lineEnd - lineStart);
        fuzz::expect(line.size() <= kLineLength, "an encoded line has at most 76 characters");
        for (const char c : line)
            fuzz::expect(c == '=' || Base64EncDec::indexOfBase64Char(static_cast<std::int8_t>(c)) >= 0,
                         "an encoded line holds only the alphabet and padding");
        if (lineEnd == std::string::npos)
            break;
        lineStart = lineEnd + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz::bytesOf(data, size);
    checkDecoders(bytes);
    const std::string encoded = Base64EncDec::stringEncodedWithBase64(bytes);
    checkEncodedLines(encoded);
    fuzz::expect(Base64EncDec::dataWithBase64String(encoded) == bytes, "decode(encode(x)) == x");
    return 0;
}
