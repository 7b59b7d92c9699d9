#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The system's own Base64 of the purchase command and the purchase report: the standard alphabet with "="
// padding, an encoder that breaks lines after 76 characters and a decoder that skips what it does not know.
// Bytes travel as std::string, as in the platform layer.
class Base64EncDec {
  public:
    static std::string stringEncodedWithBase64(const std::string& data);
    // None when the text is absent or holds a character outside ASCII.
    static std::optional<std::string> dataWithBase64String(const std::optional<std::string>& text);
    static std::string dataWithBase64CStringLength(const char* bytes, std::int32_t length);
    // The character's place in the alphabet, -1 when it has none.
    static int indexOfBase64Char(std::int8_t character);
};
