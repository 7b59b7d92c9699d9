#pragma once

#include <cstdint>
#include <string>

// Small media files built byte by byte, so the tests know their exact playing time.
namespace media_bytes {

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, no padding: 417 bytes and 1152 samples a frame.
inline std::string mp3Frame(bool info = false) {
    std::string frame("\xFF\xFB\x90\x00", 4);
    frame.resize(417, '\0');
    if (info)
        frame.replace(36, 4, "Info");
    return frame;
}

// MPEG 2 layer III, 64 kbit/s, 22050 Hz: 208 bytes and 576 samples a frame.
inline std::string mpeg2Frame() {
    std::string frame("\xFF\xF3\x80\x00", 4);
    frame.resize(72 * 64000 / 22050, '\0');
    return frame;
}

inline std::string id3Tag(std::size_t bodySize) {
    std::string tag("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<char>((bodySize >> shift) & 0x7F));
    return tag + std::string(bodySize, '\xFF');  // sync-like bytes inside the tag must not count
}

inline std::string mp3(int frames, bool withTagAndInfo = true) {
    std::string bytes = withTagAndInfo ? id3Tag(300) + mp3Frame(true) : "";
    for (int i = 0; i < frames; ++i)
        bytes += mp3Frame();
    return bytes;
}

inline double mp3Seconds(int frames) {
    return frames * 1152.0 / 44100.0;
}

inline std::string be(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline std::string box(const std::string& type, const std::string& content) {
    return be(content.size() + 8, 4) + type + content;
}

// A movie header of version 0 or 1 for the time scale and duration.
inline std::string mvhd(int version, std::uint64_t scale, std::uint64_t duration) {
    std::string content = be(static_cast<std::uint64_t>(version) << 24, 4);
    if (version == 0)
        content += be(0, 4) + be(0, 4) + be(scale, 4) + be(duration, 4);
    else
        content += be(0, 8) + be(0, 8) + be(scale, 4) + be(duration, 8);
    content += std::string(80, '\0');  // rate, volume, matrix and the rest, which are not read
    return box("mvhd", content);
}

inline std::string mp4(const std::string& movieHeader) {
    return box("ftyp", "isom0000isomavc1") + box("free", std::string(16, '\0')) +
           box("moov", box("trak", std::string(8, '\0')) + movieHeader) + box("mdat", std::string(64, 'x'));
}

}  // namespace media_bytes
