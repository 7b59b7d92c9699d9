/*
 * Checks the playing times read from MP3 bytes and from MP4 files. The bytes are built in memory,
 * so each expected length follows from a frame count or from header fields. MP3 input goes to the
 * parser directly, whereas MP4 cases are first written to a temporary folder because that reader
 * takes a path.
 */
#include <gtest/gtest.h>

#include "platform/linux/HeadlessMediaDuration.h"
#include "support/TempFolder.h"
#include "unit/platform/linux/MediaBytes.h"

using namespace platform;
namespace mb = media_bytes;

TEST(HeadlessMediaDuration, AddsUpMp3FramesAfterTheTagAndTheInfoFrame) {
    EXPECT_NEAR(*HeadlessMediaDuration::mp3SecondsOfBytes(mb::mp3(100)), mb::mp3Seconds(100), 1e-9);
    EXPECT_NEAR(*HeadlessMediaDuration::mp3SecondsOfBytes(mb::mp3(10, false)), mb::mp3Seconds(10), 1e-9);
    // Junk between frames is skipped; a cut-off last frame does not count.
    const std::string junky = mb::mp3Frame() + "junk" + mb::mp3Frame() + mb::mp3Frame().substr(0, 100);
    EXPECT_NEAR(*HeadlessMediaDuration::mp3SecondsOfBytes(junky), mb::mp3Seconds(2), 1e-9);
    std::string mpeg2;
    for (int i = 0; i < 50; ++i)
        mpeg2 += mb::mpeg2Frame();
    // These frames hold 576 samples at 22050 Hz, so 50 of them last 28800 / 22050, about 1.306
    // seconds.
    EXPECT_NEAR(*HeadlessMediaDuration::mp3SecondsOfBytes(mpeg2), 50 * 576.0 / 22050.0, 1e-9);
}

TEST(HeadlessMediaDuration, FindsNoMp3FramesInOtherBytes) {
    // The run of 0xFF bytes looks like a frame sync at every offset, but its bitrate bits are all
    // set, which is no valid bitrate. The tag alone has no audio after it.
    for (const std::string& bytes :
         {std::string(), std::string("RIFF....WAVEfmt "), std::string(4096, '\xFF'), mb::id3Tag(20)}) {
        EXPECT_FALSE(HeadlessMediaDuration::mp3SecondsOfBytes(bytes)) << bytes.size();
    }
}

TEST(HeadlessMediaDuration, ReadsTheMovieHeader) {
    testsupport::TempFolder folder;
    // Length is duration divided by time scale: 3600 / 600 gives 6.0 and 2500 / 1000 gives 2.5.
    // The first argument of mvhd() picks the header version.
    const struct {
        std::string bytes;
        std::optional<double> seconds;
    } cases[] = {
        {mb::mp4(mb::mvhd(0, 600, 3600)), 6.0},
        {mb::mp4(mb::mvhd(1, 1000, 2500)), 2.5},
        {mb::mp4(mb::mvhd(0, 0, 3600)), std::nullopt},           // no time scale
        {mb::mp4(mb::mvhd(0, 600, 0xFFFFFFFFu)), std::nullopt},  // unknown duration
        {mb::mp4(""), std::nullopt},                             // no movie header
        {mb::mp4(mb::mvhd(0, 600, 3600)).substr(0, 60), std::nullopt},
        {mb::box("ftyp", "isom") + mb::be(1000, 4) + "moov", std::nullopt},  // box larger than the file
        {"not a movie at all", std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        const auto path = folder.write("movie" + std::to_string(index++) + ".mp4", c.bytes);
        // The index has already moved on, so a failure message shows the case's position counted
        // from one.
        EXPECT_EQ(HeadlessMediaDuration::mp4Seconds(path), c.seconds) << index;
    }
    // A missing file and a directory both give no value.
    EXPECT_FALSE(HeadlessMediaDuration::mp4Seconds(folder / "missing.mp4"));
    EXPECT_FALSE(HeadlessMediaDuration::mp4Seconds(folder.path()));
}
