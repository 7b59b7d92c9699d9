/*
 * Runs the image decoder over a table of byte strings: a whole png, jpeg and gif must give their
 * size and format, and everything else must give nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/LinuxImageDecoder.h"
#include "unit/platform/linux/ImageBytes.h"

using platform::DecodedImage;

TEST(LinuxImageDecoder, DecodesWhatThePhoneReadsAndNothingElse) {
    const std::string png = image_bytes::png();
    // Catches samples that came out empty before the table uses them.
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(image_bytes::jpeg().empty());
    // An image of nullopt means the bytes must be refused. The cut and garbage rows start with a
    // correct signature, so recognizing the first bytes is not enough to pass.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<DecodedImage> image;
    } cases[] = {
        {"png", png, DecodedImage{57, 53, "png"}},
        {"jpeg", image_bytes::jpeg(), DecodedImage{640, 960, "jpeg"}},
        {"gif", image_bytes::kGif, DecodedImage{16, 16, "gif"}},
        {"png cut short", png.substr(0, png.size() / 2), std::nullopt},
        {"png signature and garbage", std::string("\x89PNG\r\n\x1a\n", 8) + "-image-bytes", std::nullopt},
        {"jpeg signature and garbage", std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg", std::nullopt},
        {"gif header alone", "GIF89a", std::nullopt},
        {"error page", "<html><body>not found</body></html>", std::nullopt},
        {"svg, which the phone does not read",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)",
         std::nullopt},
        {"nothing", "", std::nullopt},
    };
    const platform::LinuxImageDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decoder.decodeImage(c.bytes);
        // Has to stop the test on a mismatch, because the lines below read both optionals. A row
        // that is rightly refused has nothing more to compare.
        ASSERT_EQ(image.has_value(), c.image.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->width, c.image->width);
        EXPECT_EQ(image->height, c.image->height);
        EXPECT_EQ(image->format, c.image->format);
    }
}
