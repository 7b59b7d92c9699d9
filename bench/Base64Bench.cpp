// The app's Base64 beside OpenSSL's (EVP_EncodeBlock, EVP_DecodeBlock) on 1 KB and 1 MB of random bytes,
// both ways, in one run: interleaved rounds, the median of the rounds' speed ratios (goal: at least 0.8
// of OpenSSL's speed). Before timing, the outputs are checked byte for byte against OpenSSL's.
//
// OpenSSL's decoder refuses line breaks, so it reads the text without them; the app's decoder is timed
// on that same text and, as a further figure, on its own output with the CR LF breaks of every line.

#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>

#include "SideBySide.h"
#include "common/Base64EncDec.h"

namespace {

constexpr int kRounds = 31;
// Each side of a round works on about this many bytes, so that a round lasts some milliseconds.
constexpr std::size_t kBytesPerRound = 8u << 20;
constexpr double kGoal = 0.8;

volatile std::size_t sink = 0;

std::string randomBytes(std::size_t size) {
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

const unsigned char* unsignedBytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string opensslEncode(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), unsignedBytes(bytes),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// OpenSSL's decoder gives three bytes for every group, padding included; the padding's bytes go.
std::string opensslDecode(const std::string& text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), unsignedBytes(text),
                                        static_cast<int>(text.size()));
    if (written < 0)
        return "(refused)";
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

struct Case {
    std::string bytes;
    std::string encoded;  // the app's, with line breaks
    std::string plain;    // without them, OpenSSL's text
};

bool sameOutputs(const Case& c, const char* label) {
    const bool encodes = withoutLineBreaks(c.encoded) == opensslEncode(c.bytes);
    const bool decodes = Base64EncDec::dataWithBase64String(c.encoded) == c.bytes &&
                         Base64EncDec::dataWithBase64String(c.plain) == c.bytes &&
                         opensslDecode(c.plain) == c.bytes;
    if (!encodes || !decodes)
        std::printf("%s: the outputs differ from OpenSSL's (encode %s, decode %s)\n", label,
                    encodes ? "same" : "DIFFERENT", decodes ? "same" : "DIFFERENT");
    return encodes && decodes;
}

void report(const char* label, const char* way, int repeats, const bench::SideBySide& times) {
    const double speed = 1 / times.medianRatio();
    std::printf("%-5s %-22s app %9.1f ns  OpenSSL %9.1f ns  speed %.2fx OpenSSL  %s\n", label, way,
                times.medianOurs() / repeats * 1e9, times.medianTheirs() / repeats * 1e9, speed,
                speed >= kGoal ? "(goal met)" : "(goal: 0.8)");
}

void measure(const char* label, std::size_t size) {
    Case c;
    c.bytes = randomBytes(size);
    c.encoded = Base64EncDec::stringEncodedWithBase64(c.bytes);
    c.plain = withoutLineBreaks(c.encoded);
    if (!sameOutputs(c, label))
        return;
    const int repeats = static_cast<int>(std::max<std::size_t>(1, kBytesPerRound / size));
    std::string buffer(c.plain.size() + 4, '\0');
    auto* out = reinterpret_cast<unsigned char*>(buffer.data());
    const int length = static_cast<int>(c.bytes.size());
    const int plainLength = static_cast<int>(c.plain.size());

    const auto encode = bench::interleave(
        kRounds,
        [&] {
            for (int i = 0; i < repeats; ++i)
                sink = sink + Base64EncDec::stringEncodedWithBase64(c.bytes).size();
        },
        [&] {
            for (int i = 0; i < repeats; ++i)
                sink = sink + static_cast<std::size_t>(EVP_EncodeBlock(out, unsignedBytes(c.bytes), length));
        });
    report(label, "encode", repeats, encode);

    const auto opensslDecoding = [&] {
        for (int i = 0; i < repeats; ++i)
            sink = sink + static_cast<std::size_t>(EVP_DecodeBlock(out, unsignedBytes(c.plain), plainLength));
    };
    const auto appDecoding = [&](const std::string& text) {
        return [&repeats, source = &text] {
            for (int i = 0; i < repeats; ++i)
                sink = sink + Base64EncDec::dataWithBase64String(*source)->size();
        };
    };
    report(label, "decode", repeats, bench::interleave(kRounds, appDecoding(c.plain), opensslDecoding));
    report(label, "decode, app's lines", repeats,
           bench::interleave(kRounds, appDecoding(c.encoded), opensslDecoding));
}

}  // namespace

int main() {
    std::printf("Base64 beside OpenSSL %s, median of %d interleaved rounds\n", OPENSSL_VERSION_TEXT, kRounds);
    measure("1 KB", 1024);
    measure("1 MB", 1024 * 1024);
    return 0;
}
