#include "common/Base64EncDec.h"

#include <array>
#include <cstring>

namespace {

constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;
// A full line holds the characters of this many bytes.
constexpr std::size_t kLineBytes = kLineLength / 4 * 3;
// Groups that the decoder checks at once in text without line breaks.
constexpr std::size_t kRunGroups = 16;

// Two output characters for every 12 bits of input, so that three bytes take two look-ups.
struct PairTable {
    std::array<char, 2 * 4096> pairs{};
    constexpr PairTable() {
        for (std::size_t i = 0; i < 4096; ++i) {
            pairs[2 * i] = kAlphabet[i >> 6];
            pairs[2 * i + 1] = kAlphabet[i & 0x3f];
        }
    }
};
constexpr PairTable kPairs;

// The 6-bit value of each byte already moved to its place in a group of four, one table per place, so
// that a group is the OR of four look-ups. Every byte outside the alphabet carries kInvalid, a bit that no
// valid value sets.
constexpr std::uint32_t kInvalid = 0x01000000;
struct DecodeTables {
    std::array<std::array<std::uint32_t, 256>, 4> place{};
    constexpr DecodeTables() {
        for (auto& table : place)
            table.fill(kInvalid);
        for (std::uint32_t value = 0; value < 64; ++value) {
            const auto byte = static_cast<unsigned char>(kAlphabet[value]);
            place[0][byte] = value << 18;
            place[1][byte] = value << 12;
            place[2][byte] = value << 6;
            place[3][byte] = value;
        }
    }
};
constexpr DecodeTables kDecode;

char* encodeGroup(const unsigned char* in, char* out) {
    const std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.pairs[2 * (bits >> 12)], 2);
    std::memcpy(out + 2, &kPairs.pairs[2 * (bits & 0xfff)], 2);
    return out + 4;
}

// The characters of whole groups, without line breaks.
char* encodeGroups(const unsigned char* in, std::size_t groups, char* out) {
    for (std::size_t i = 0; i < groups; ++i)
        out = encodeGroup(in + 3 * i, out);
    return out;
}

// The last one or two bytes: their characters and the padding.
char* encodeTail(const unsigned char* in, std::size_t left, char* out) {
    const unsigned b0 = in[0];
    const unsigned b1 = left > 1 ? in[1] : 0;
    *out++ = kAlphabet[b0 >> 2];
    *out++ = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
    *out++ = left > 1 ? kAlphabet[(b1 & 0x0f) << 2] : '=';
    *out++ = '=';
    return out;
}

// Every 76th character is followed by CR LF, unless it is the final "=".
std::size_t encodedSize(std::size_t bytes) {
    const std::size_t characters = (bytes + 2) / 3 * 4;
    std::size_t breaks = characters / kLineLength;
    if (characters % kLineLength == 0 && bytes % 3 != 0)
        --breaks;
    return characters + 2 * breaks;
}

bool isAscii(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < size; ++i)
        high |= bytes[i];
    return (high & 0x8080808080808080ull) == 0;
}

std::uint32_t groupBits(const unsigned char* in) {
    const auto& p = kDecode.place;
    return p[0][in[0]] | p[1][in[1]] | p[2][in[2]] | p[3][in[3]];
}

// Two groups' six bytes in the order they are written, stored at once; the buffer has room for the two
// bytes more that the store writes.
unsigned char* writeTwoGroups(std::uint32_t first, std::uint32_t second, unsigned char* out) {
    const std::uint64_t both = (std::uint64_t{first} << 40) | (std::uint64_t{second} << 16);
    const std::uint64_t ordered = __builtin_bswap64(both);
    std::memcpy(out, &ordered, 8);
    return out + 6;
}

unsigned char* writeGroup(std::uint32_t bits, unsigned char* out) {
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
    return out + 3;
}

// A run of whole groups of alphabet characters, checked once for all of them; none when one character is
// outside the alphabet, and then nothing counts of what was written.
template <std::size_t kGroups>
unsigned char* decodeRun(const unsigned char* in, unsigned char* out) {
    std::uint32_t seen = 0;
    std::size_t group = 0;
    for (; group + 2 <= kGroups; group += 2) {
        const std::uint32_t first = groupBits(in + 4 * group);
        const std::uint32_t second = groupBits(in + 4 * group + 4);
        seen |= first | second;
        out = writeTwoGroups(first, second, out);
    }
    if (group < kGroups) {
        const std::uint32_t last = groupBits(in + 4 * group);
        seen |= last;
        out = writeGroup(last, out);
    }
    return seen & kInvalid ? nullptr : out;
}

// The two steps below are inlined into the decoder's loop so that its cursor stays in registers; as calls
// they halve the decoder's speed.
template <std::size_t kGroups>
[[gnu::always_inline]] inline bool tryRun(const unsigned char* in, std::size_t size, std::size_t& i,
                                          unsigned char*& out) {
    if (i + 4 * kGroups > size)
        return false;
    unsigned char* end = decodeRun<kGroups>(in + i, out);
    if (!end)
        return false;
    out = end;
    i += 4 * kGroups;
    return true;
}

// One step of the fast paths at i: a line of the encoder with its break, a long run, two groups, one
// group, or a lone line break between them; false when none applies there.
[[gnu::always_inline]] inline bool decodeFast(const unsigned char* in, std::size_t size, std::size_t& i,
                                              unsigned char*& out) {
    const bool lineBreakAfterLine =
        i + kLineLength + 2 <= size && in[i + kLineLength] == '\r' && in[i + kLineLength + 1] == '\n';
    if (lineBreakAfterLine && tryRun<kLineLength / 4>(in, size, i, out)) {
        i += 2;
        return true;
    }
    if (tryRun<kRunGroups>(in, size, i, out) || tryRun<2>(in, size, i, out) || tryRun<1>(in, size, i, out))
        return true;
    if (i + 2 <= size && in[i] == '\r' && in[i + 1] == '\n') {
        i += 2;
        return true;
    }
    return false;
}

// From i on one character at a time, skipping those outside the alphabet, until a group is complete or
// the text ends; a group left open gives the bytes its characters complete.
void decodeSlow(const unsigned char* in, std::size_t size, std::size_t& i, unsigned char*& out) {
    std::uint32_t bits = 0;
    int collected = 0;
    for (; i < size && collected < 4; ++i) {
        const std::uint32_t value = kDecode.place[3][in[i]];
        if (value & kInvalid)
            continue;
        bits = (bits << 6) | value;
        ++collected;
    }
    if (collected == 4) {
        out = writeGroup(bits, out);
    } else if (collected > 1) {
        bits <<= 6 * (4 - collected);
        *out++ = static_cast<unsigned char>(bits >> 16);
        if (collected == 3)
            *out++ = static_cast<unsigned char>(bits >> 8);
    }
}

// Writes the bytes of the groups of four alphabet characters, skipping every other byte. The output needs
// two bytes of room beyond the bytes written.
std::size_t decodeInto(const unsigned char* in, std::size_t size, unsigned char* out) {
    unsigned char* start = out;
    std::size_t i = 0;
    while (i < size) {
        while (decodeFast(in, size, i, out)) {
        }
        decodeSlow(in, size, i, out);
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace

std::string Base64EncDec::stringEncodedWithBase64(const std::string& data) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::string text(encodedSize(size), '\0');
    char* out = text.data();
    std::size_t done = 0;
    for (; done + kLineBytes <= size; done += kLineBytes) {
        out = encodeGroups(in + done, kLineBytes / 3, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    const std::size_t left = size - done;
    out = encodeGroups(in + done, left / 3, out);
    if (left % 3 != 0)
        encodeTail(in + done + left / 3 * 3, left % 3, out);
    return text;
}

std::optional<std::string> Base64EncDec::dataWithBase64String(const std::optional<std::string>& text) {
    if (!text || !isAscii(*text) || text->size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    return dataWithBase64CStringLength(text->data(), static_cast<std::int32_t>(text->size()));
}

std::string Base64EncDec::dataWithBase64CStringLength(const char* bytes, std::int32_t length) {
    std::string out;
    if (!bytes || length <= 0)
        return out;
    const void* padding = std::memchr(bytes, '=', static_cast<std::size_t>(length));
    const std::size_t size = padding ? static_cast<std::size_t>(static_cast<const char*>(padding) - bytes)
                                     : static_cast<std::size_t>(length);
    // Three bytes a group, two for an open group at the end, and the room of the wide stores.
    out.resize(size / 4 * 3 + 2 + 2);
    const std::size_t written = decodeInto(reinterpret_cast<const unsigned char*>(bytes), size,
                                           reinterpret_cast<unsigned char*>(out.data()));
    out.resize(written);
    return out;
}

int Base64EncDec::indexOfBase64Char(std::int8_t character) {
    const std::uint32_t value = kDecode.place[3][static_cast<unsigned char>(character)];
    return value & kInvalid ? -1 : static_cast<int>(value);
}
