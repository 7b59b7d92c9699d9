#pragma once

#include <cstdint>
#include <string>

#include "platform/UrlLoader.h"

namespace platform {

// Builds DER objects (definite lengths, universal tags) as the store's receipts hold them. Each maker gives
// the whole object: header and content.
class DerWriter {
  public:
    // Universal tag numbers; SEQUENCE and SET are written with the constructed bit.
    enum Tag : std::uint8_t {
        Integer = 2,
        OctetString = 4,
        ObjectIdentifier = 6,
        Utf8String = 12,
        Sequence = 16,
        Set = 17,
        Ia5String = 22,
    };

    // An object of the given identifier octet (tag, class and constructed bit) around the content.
    static Bytes object(std::uint8_t identifier, const Bytes& content);
    // Only the header; the content follows.
    static Bytes header(std::uint8_t identifier, std::size_t length);

    static Bytes integer(std::uint64_t value);
    static Bytes octetString(const Bytes& content);
    static Bytes utf8String(const std::string& text);
    static Bytes ia5String(const std::string& text);
    static Bytes sequence(const Bytes& content);
    static Bytes set(const Bytes& content);
};

}  // namespace platform
