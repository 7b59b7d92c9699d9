#pragma once

#include <string>

#include "platform/Files.h"

// Real pictures for the image decoding: the app's own PNG and JPEG resources and a GIF built here.
namespace image_bytes {

// A 16x16 GIF of one colour.
inline const std::string kGif(
    "\x47\x49\x46\x38\x39\x61\x10\x00\x10\x00\xf0\x00\x00\xff\x80\xb4\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00"
    "\x00\x2c\x00\x00\x00\x00\x10\x00\x10\x00\x00\x02\x0e\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x8b\xb3\x3e"
    "\x05\x00\x3b",
    55);

// A 57x53 PNG.
inline std::string png() {
    return platform::Files::read(std::string(QUARLO_RESOURCES_DIR) + "/images/albumIcon.png").value_or("");
}

// A 640x960 JPEG.
inline std::string jpeg() {
    return platform::Files::read(std::string(QUARLO_RESOURCES_DIR) + "/images/quarlo_top@2x.jpg")
        .value_or("");
}

}  // namespace image_bytes
