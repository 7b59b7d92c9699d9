/*
 * Checks the Base64 coder against two references: OpenSSL for encoding and a plain
 * character-by-character decoder for decoding. OpenSSL's block encoder writes one unbroken line,
 * so the CR LF breaks are stripped before comparing and the line layout is checked separately.
 * Inputs come from a fixed byte pattern or from generators with fixed seeds, so a failing length
 * or text comes up again on the next run.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "common/Base64EncDec.h"

namespace {

// The bytes run 11, 48, 85 and so on, modulo 256. As 37 is odd, 256 bytes in a row take every
// value once before the pattern repeats.
std::string bytesOfLength(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xff);
    return bytes;
}

// Takes the text by value, so the caller's encoded string keeps its breaks for the line checks
// that follow.
std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

std::string opensslBase64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends: 58 bytes need 4 * 20 + 1 = 81.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the NUL, so this cuts it off again.
    out.resize(static_cast<size_t>(written));
    return out;
}

// The decoding rule one character at a time, as the reference for the decoder's faster paths.
std::string referenceDecode(const std::string& text) {
    std::string out;
    int values[4] = {0, 0, 0, 0};
    int collected = 0;
    for (char c : text) {
        // Nothing has to be flushed here, because each byte was written as soon as its bits were
        // complete.
        if (c == '=')
            break;
        // The lookup is the tested class's own; IndexesTheAlphabet checks it separately.
        const int value = Base64EncDec::indexOfBase64Char(static_cast<std::int8_t>(c));
        if (value < 0)
            continue;
        values[collected++] = value;
        // Two characters carry 12 bits, enough for one byte. For "TW" the values are 19 and 22,
        // and 76 | 1 = 77 is "M". This is why text cut short without padding still yields its
        // whole bytes.
        if (collected == 2)
            out += static_cast<char>((values[0] << 2) | (values[1] >> 4));
        // The mask drops the bits already used in the byte before. With "F" = 5 as the third
        // value, 96 | 1 = 97 is "a".
        if (collected == 3)
            out += static_cast<char>(((values[1] << 4) & 0xff) | (values[2] >> 2));
        if (collected == 4) {
            out += static_cast<char>(((values[2] << 6) & 0xff) | values[3]);
            // The old values can stay, since each slot is overwritten before it is read again.
            collected = 0;
        }
    }
    return out;
}

std::string randomBytes(std::mt19937& random, size_t length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Every line but the last holds 76 characters and ends in CR LF; the last ends in CR LF only when full and
// closed by a data character.
void expectLineShape(const std::string& encoded) {
    size_t start = 0;
    // The search resumes just behind the last break, so at - start is the length of the current
    // line without its CR LF.
    for (size_t at = encoded.find("\r\n"); at != std::string::npos; at = encoded.find("\r\n", start)) {
        EXPECT_EQ(at - start, 76u) << encoded;
        EXPECT_NE(encoded[at - 1], '=') << encoded;
        start = at + 2;
    }
    // The rest may be empty: 57 bytes fill one line of 76 characters, and the text ends with the
    // break.
    EXPECT_LE(encoded.size() - start, 76u);
}

}  // namespace

// 300 bytes make 400 characters, so the lengths cover every remainder of three and up to five line
// breaks.
TEST(Base64EncDec, MatchesRfc4648ApartFromLineBreaksForEveryLengthUpTo300) {
    for (size_t length = 0; length <= 300; ++length) {
        const std::string bytes = bytesOfLength(length);
        const std::string encoded = Base64EncDec::stringEncodedWithBase64(bytes);
        EXPECT_EQ(withoutLineBreaks(encoded), opensslBase64(bytes)) << "length " << length;
        expectLineShape(encoded);
        // The encoded text goes in with its breaks, which the decoder has to skip.
        EXPECT_EQ(Base64EncDec::dataWithBase64String(encoded), bytes) << "length " << length;
    }
}

TEST(Base64EncDec, BreaksTheLineAfterTheSeventySixthCharacterButNeverAfterTheFinalPadding) {
    struct Case {
        size_t length;
        std::string tail;  // what follows the first 76 characters
    };
    // 56 bytes fill the line with one "=" at the end and get no break; 57 fill it with data alone
    // and get one; 58 put a last group of four characters on a second line.
    const Case cases[] = {{56, ""}, {57, "\r\n"}, {58, "\r\n" + opensslBase64(bytesOfLength(58)).substr(76)}};
    for (const auto& c : cases) {
        const std::string encoded = Base64EncDec::stringEncodedWithBase64(bytesOfLength(c.length));
        // substr(76) throws on a shorter string, so the length has to be settled first; at exactly
        // 76 it returns an empty string.
        ASSERT_GE(encoded.size(), 76u) << c.length;
        EXPECT_EQ(encoded.substr(76), c.tail) << c.length;
    }
    EXPECT_EQ(Base64EncDec::stringEncodedWithBase64(bytesOfLength(56))[75], '=');
    EXPECT_EQ(opensslBase64(bytesOfLength(58)).substr(76).size(), 4u);
    EXPECT_EQ(Base64EncDec::stringEncodedWithBase64(""), "");
}

TEST(Base64EncDec, DecodesLeniently) {
    // An empty optional means no text going in or no data coming out, which is a different result
    // from an empty string.
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TW\r\nFu", "Man"},
        {"T W-F_u\x01", "Man"},  // outside the alphabet: skipped
        {"TWE=TWFu", "Ma"},      // stops at the first "="
        {"TQ==", "M"},
        {"TWF", "Ma"},
        {"T", ""},  // a lone character adds nothing
        {"", ""},
        {"TWFu\xc3\xa9", std::nullopt},  // a character outside ASCII gives no data at all
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64EncDec::dataWithBase64String(c.text), c.bytes) << c.text.value_or("(none)");
}

TEST(Base64EncDec, DecodesAtMostTheGivenLength) {
    const char text[] = "TWFuTWFu";
    // The length counts characters of text, not decoded bytes: four of the eight give one group of
    // three bytes.
    EXPECT_EQ(Base64EncDec::dataWithBase64CStringLength(text, 4), "Man");
    EXPECT_EQ(Base64EncDec::dataWithBase64CStringLength(text, 0), "");
    // A negative length counts as zero and gives empty data.
    EXPECT_EQ(Base64EncDec::dataWithBase64CStringLength(text, -1), "");
    // The array has no terminator, so the given length alone bounds the reading. Bytes above 127
    // are skipped here, while dataWithBase64String returns no data for text that holds them.
    const char bytesAbove127[] = {'T', '\x80', 'W', '\xff', 'F', 'u'};
    EXPECT_EQ(Base64EncDec::dataWithBase64CStringLength(bytesAbove127, 6), "Man");
}

TEST(Base64EncDec, IndexesTheAlphabet) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i)
        EXPECT_EQ(Base64EncDec::indexOfBase64Char(static_cast<std::int8_t>(alphabet[i])),
                  static_cast<int>(i));
    // The explicit 7 keeps the final NUL in the list of characters to try.
    for (char other : std::string("=-_ \r\n\0", 7))
        EXPECT_EQ(Base64EncDec::indexOfBase64Char(other), -1);
    // The lowest signed 8-bit value, so a negative argument must be turned away rather than used
    // as a position.
    EXPECT_EQ(Base64EncDec::indexOfBase64Char(static_cast<std::int8_t>(-128)), -1);
}

TEST(Base64EncDec, AgreesWithOpensslOnRandomBytesOfManyLengths) {
    // All lengths draw from this one generator, so adding or moving a length changes the bytes of
    // those after it.
    std::mt19937 random(7);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 600; ++length)
        lengths.push_back(length);
    // 1023, 1024 and 1025 leave remainders 0, 1 and 2 when divided by three; the last length is 1
    // MiB.
    for (size_t length : {1023u, 1024u, 1025u, 4096u, 65535u, 1u << 20})
        lengths.push_back(length);
    for (size_t length : lengths) {
        const std::string bytes = randomBytes(random, length);
        const std::string encoded = Base64EncDec::stringEncodedWithBase64(bytes);
        const std::string plain = withoutLineBreaks(encoded);
        ASSERT_EQ(plain, opensslBase64(bytes)) << "length " << length;
        expectLineShape(encoded);
        ASSERT_EQ(Base64EncDec::dataWithBase64String(encoded), bytes) << "length " << length;
        // Decoding must give the same bytes whether or not the line breaks are there.
        ASSERT_EQ(Base64EncDec::dataWithBase64String(plain), bytes) << "length " << length;
    }
}

// Texts of alphabet characters with line breaks, spaces, other ASCII, bytes above 127 and "=" strewn in
// at random, each decoded from every starting point and for every length.
TEST(Base64EncDec, DecodesNoisyTextsAsTheCharacterRuleSays) {
    std::mt19937 random(11);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char noiseBytes[] = "\r\n \t-_.*\0\x7f\x80\xff";
    // Subtracting 1 drops the literal's own terminator but keeps the NUL in the middle, which a
    // plain C string conversion would stop at.
    const std::string noise(noiseBytes, sizeof noiseBytes - 1);
    for (int text = 0; text < 200; ++text) {
        std::string input;
        const int length = static_cast<int>(random() % 120);
        const int noiseShare = static_cast<int>(random() % 4);  // none, a little, some, much
        for (int i = 0; i < length; ++i) {
            const unsigned roll = random() % 100;
            // Decoding ends at the first "=", so it is kept rare: about one character in a
            // hundred, and only in every fifth text. Otherwise little of the input would be
            // compared.
            if (roll < 1 && text % 5 == 0)
                input += '=';
            else if (roll < static_cast<unsigned>(noiseShare * 10))
                input += noise[random() % noise.size()];
            else
                input += alphabet[random() % alphabet.size()];
        }
        // Moving the start shifts how the characters fall into groups of four and where the noise
        // sits within them. An empty input runs no round.
        for (size_t from = 0; from < input.size(); ++from) {
            const std::string rest = input.substr(from);
            EXPECT_EQ(Base64EncDec::dataWithBase64CStringLength(rest.data(),
                                                                static_cast<std::int32_t>(rest.size())),
                      referenceDecode(rest))
                << "text " << text << " from " << from;
        }
    }
}
