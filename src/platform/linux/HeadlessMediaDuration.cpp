/*
 * Finds playing times by adding up MP3 frames or by reading the MPEG-4 movie header. The MP3 path
 * loads the whole file, passes the tag at its start and steps from frame to frame by their
 * computed lengths. The MPEG-4 path reads box headers from the stream, searches for one box inside
 * another and divides the duration by the time scale. Both give none when they find nothing
 * usable.
 */
#include "platform/linux/HeadlessMediaDuration.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

struct Mp3Frame {
    std::size_t length = 0;
    double seconds = 0;
};

// Kilobits per second by bitrate index (1 to 14) for layer III, and sample rates by index, per version.
constexpr std::array<int, 15> kMpeg1Bitrates{0,   32,  40,  48,  56,  64,  80, 96,
                                             112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> kMpeg2Bitrates{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int, 3> kMpeg1Rates{44100, 48000, 32000};
constexpr std::array<int, 3> kMpeg2Rates{22050, 24000, 16000};
constexpr std::array<int, 3> kMpeg25Rates{11025, 12000, 8000};

// Reads the first three bytes at p, so the caller must make sure they exist.
std::optional<Mp3Frame> mp3FrameAt(const unsigned char* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
        return std::nullopt;
    const int version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Bitrate index 15 and rate index 3 lie past the ends of the tables, and bitrate index 0 gives
    // no length to step by.
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const int bitrate = (mpeg1 ? kMpeg1Bitrates : kMpeg2Bitrates)[bitrateIndex] * 1000;
    const int rate = (mpeg1 ? kMpeg1Rates : version == 2 ? kMpeg2Rates : kMpeg25Rates)[rateIndex];
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (p[2] >> 1) & 1;
    Mp3Frame frame;
    // The division drops the fraction: MPEG 1 at 128 kilobits and 44100 Hz gives 144 * 128000 /
    // 44100 = 417 bytes, or 418 with padding, for about 0.026 seconds.
    frame.length = static_cast<std::size_t>(samples / 8 * bitrate / rate + padding);
    frame.seconds = static_cast<double>(samples) / rate;
    return frame;
}

std::size_t id3v2Size(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0)
        return 0;
    std::size_t size = 0;
    // The size holds 7 bits in each byte, so the bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, and the
    // tag takes 267 bytes with its header.
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
    const bool footer = (static_cast<unsigned char>(bytes[5]) & 0x10) != 0;
    // The stored size counts neither the header nor the footer, which take 10 bytes each.
    return 10 + size + (footer ? 10 : 0);
}

bool isInfoFrame(const std::string& bytes, std::size_t start, std::size_t length) {
    // The marker's offset depends on the version and channel mode, so the start of the frame is
    // searched instead of one fixed place.
    const std::string head = bytes.substr(start, std::min<std::size_t>(length, 64));
    return head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos;
}

std::uint64_t bigEndian(const unsigned char* p, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The content range of the first box of the type between the offsets.
std::optional<std::pair<std::uint64_t, std::uint64_t>> findBox(std::ifstream& in, std::uint64_t pos,
                                                               std::uint64_t end, const char* type) {
    while (pos + 8 <= end) {
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(header), 8))
            return std::nullopt;
        std::uint64_t size = bigEndian(header, 4);
        std::uint64_t headerLength = 8;
        // Size 1 means that the real size follows in 8 more bytes, and size 0 means that the box
        // reaches to the end of the range.
        if (size == 1) {
            if (pos + 16 > end || !in.read(reinterpret_cast<char*>(header + 8), 8))
                return std::nullopt;
            size = bigEndian(header + 8, 8);
            headerLength = 16;
        } else if (size == 0) {
            size = end - pos;
        }
        // Keeps each step moving forward and inside the range; a smaller size could make the loop
        // stand still, and a larger one would carry the result past the end.
        if (size < headerLength || size > end - pos)
            return std::nullopt;
        if (std::memcmp(header + 4, type, 4) == 0)
            return std::make_pair(pos + headerLength, pos + size);
        pos += size;
    }
    return std::nullopt;
}

// The range must come from findBox(), whose end is not before its start, or the unsigned
// subtraction would wrap.
std::optional<double> movieHeaderSeconds(std::ifstream& in, std::uint64_t start, std::uint64_t end) {
    unsigned char box[32];
    in.seekg(static_cast<std::streamoff>(start));
    if (end - start < 20 || !in.read(reinterpret_cast<char*>(box), 20))
        return std::nullopt;
    std::uint64_t scale = bigEndian(box + 12, 4);
    std::uint64_t duration = bigEndian(box + 16, 4);
    bool unknown = duration == 0xFFFFFFFFu;
    // Version 1 has 64-bit times, which move the scale to byte 20 and the duration to byte 24. The
    // stream already stands at byte 20, so the read goes on without a seek.
    if (box[0] == 1) {
        if (end - start < 32 || !in.read(reinterpret_cast<char*>(box + 20), 12))
            return std::nullopt;
        scale = bigEndian(box + 20, 4);
        duration = bigEndian(box + 24, 8);
        unknown = duration == ~std::uint64_t{0};
    }
    if (scale == 0 || unknown)
        return std::nullopt;
    // A duration of 90000 at scale 600 gives 150 seconds.
    return static_cast<double>(duration) / static_cast<double>(scale);
}

}  // namespace

std::optional<double> HeadlessMediaDuration::mp3SecondsOfBytes(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t pos = id3v2Size(bytes);
    double seconds = 0;
    bool any = false;
    bool first = true;
    // A tag size larger than the file puts pos past the end, and the loop then does not run.
    while (pos + 4 <= bytes.size()) {
        auto frame = mp3FrameAt(data + pos);
        // A last frame that is cut short is not counted, and a length under 4 would not even cover
        // the frame's header.
        if (!frame || frame->length < 4 || frame->length > bytes.size() - pos) {
            ++pos;  // not a frame here: look for the next sync word
            continue;
        }
        if (!(first && isInfoFrame(bytes, pos, frame->length))) {
            seconds += frame->seconds;
            any = true;
        }
        first = false;
        pos += frame->length;
    }
    if (!any)
        return std::nullopt;
    return seconds;
}

std::optional<double> HeadlessMediaDuration::mp3Seconds(const std::string& path) {
    auto bytes = Files::read(path);
    if (!bytes)
        return std::nullopt;
    return mp3SecondsOfBytes(*bytes);
}

std::optional<double> HeadlessMediaDuration::mp4Seconds(const std::string& path) {
    // Opening at the end makes tellg() give the file size, which bounds the box search.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto end = in.tellg();
    if (!in || end < 0)
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(end);
    auto movie = findBox(in, 0, size, "moov");
    if (!movie)
        return std::nullopt;
    auto header = findBox(in, movie->first, movie->second, "mvhd");
    if (!header)
        return std::nullopt;
    return movieHeaderSeconds(in, header->first, header->second);
}

}  // namespace platform
