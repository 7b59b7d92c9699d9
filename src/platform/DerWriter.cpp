/*
 * Encodes values as DER by putting an identifier octet and a length in front of the content. The
 * makers all go through object(), which takes the length from header(), so nested structures are
 * built from the inside out by passing finished objects as the content of sequence() or set().
 */
#include "platform/DerWriter.h"

namespace platform {

namespace {
constexpr std::uint8_t kConstructed = 0x20;
}

Bytes DerWriter::header(std::uint8_t identifier, std::size_t length) {
    Bytes out(1, static_cast<char>(identifier));
    if (length < 0x80) {
        out += static_cast<char>(length);
        return out;
    }
    // From 128 on, the first byte holds 0x80 plus the number of length bytes, which follow with
    // the highest first: 300 becomes 82 01 2C.
    Bytes digits;
    for (std::size_t rest = length; rest > 0; rest >>= 8)
        digits.insert(digits.begin(), static_cast<char>(rest & 0xff));
    out += static_cast<char>(0x80 | digits.size());
    return out + digits;
}

Bytes DerWriter::object(std::uint8_t identifier, const Bytes& content) {
    return header(identifier, content.size()) + content;
}

// The shortest two's-complement form: a leading zero byte only where the top bit would read as a sign.
Bytes DerWriter::integer(std::uint64_t value) {
    Bytes digits;
    // The test comes last so that zero still yields one byte, giving 02 01 00.
    do {
        digits.insert(digits.begin(), static_cast<char>(value & 0xff));
        value >>= 8;
    } while (value > 0);
    // Without the extra byte 128 would read as a negative number; it is written 02 02 00 80, while
    // 127 stays 02 01 7F.
    if (static_cast<std::uint8_t>(digits.front()) & 0x80)
        digits.insert(digits.begin(), '\0');
    return object(Integer, digits);
}

Bytes DerWriter::octetString(const Bytes& content) {
    return object(OctetString, content);
}

Bytes DerWriter::utf8String(const std::string& text) {
    return object(Utf8String, text);
}

Bytes DerWriter::ia5String(const std::string& text) {
    return object(Ia5String, text);
}

Bytes DerWriter::sequence(const Bytes& content) {
    return object(Sequence | kConstructed, content);
}

Bytes DerWriter::set(const Bytes& content) {
    return object(Set | kConstructed, content);
}

}  // namespace platform
