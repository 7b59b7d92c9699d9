#include "common/Base64EncDec.h"

#include <utility>

namespace {

constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineLength = 76;

// Writes the encoded characters and keeps track of the line, so that the break rule lives in one place.
class LineWriter {
  public:
    void data(int index) {
        out_ += kAlphabet[index];
        if (++count_ == kLineLength)
            breakLine();
    }
    void padding(bool last) {
        out_ += '=';
        if (++count_ == kLineLength && !last)
            breakLine();
    }
    std::string take() { return std::move(out_); }

  private:
    void breakLine() {
        out_ += "\r\n";
        count_ = 0;
    }
    std::string out_;
    int count_ = 0;
};

}  // namespace

std::string Base64EncDec::stringEncodedWithBase64(const std::string& data) {
    LineWriter writer;
    const size_t size = data.size();
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        const unsigned b0 = static_cast<unsigned char>(data[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(data[i + 1]) : 0;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(data[i + 2]) : 0;
        writer.data(static_cast<int>(b0 >> 2));
        writer.data(static_cast<int>(((b0 & 0x03) << 4) | (b1 >> 4)));
        if (left > 1)
            writer.data(static_cast<int>(((b1 & 0x0f) << 2) | (b2 >> 6)));
        else
            writer.padding(false);
        if (left > 2)
            writer.data(static_cast<int>(b2 & 0x3f));
        else
            writer.padding(true);
    }
    return writer.take();
}

std::optional<std::string> Base64EncDec::dataWithBase64String(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    for (unsigned char c : *text)
        if (c >= 0x80)
            return std::nullopt;
    if (text->size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    return dataWithBase64CStringLength(text->data(), static_cast<std::int32_t>(text->size()));
}

std::string Base64EncDec::dataWithBase64CStringLength(const char* bytes, std::int32_t length) {
    std::string out;
    if (!bytes || length <= 0)
        return out;
    int values[4] = {0, 0, 0, 0};
    int collected = 0;
    for (std::int32_t i = 0; i < length && bytes[i] != '='; ++i) {
        const int value = indexOfBase64Char(static_cast<std::int8_t>(bytes[i]));
        if (value < 0)
            continue;
        values[collected++] = value;
        if (collected == 2)
            out += static_cast<char>((values[0] << 2) | (values[1] >> 4));
        if (collected == 3)
            out += static_cast<char>(((values[1] << 4) & 0xff) | (values[2] >> 2));
        if (collected == 4) {
            out += static_cast<char>(((values[2] << 6) & 0xff) | values[3]);
            collected = 0;
        }
    }
    return out;
}

int Base64EncDec::indexOfBase64Char(std::int8_t character) {
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}
