/*
 * Picks the format by comparing the opening bytes with a short table of signatures; the first
 * match decides.
 */
#include "platform/fake/FakeImageDecoder.h"

#include <string_view>
#include <utility>

namespace platform::fake {

std::optional<DecodedImage> FakeImageDecoder::decodeImage(const Bytes& bytes) const {
    static constexpr std::pair<std::string_view, const char*> kSignatures[] = {
        {std::string_view("\x89PNG\r\n\x1a\n", 8), "png"},
        {std::string_view("\xFF\xD8\xFF", 3), "jpeg"},
        {"GIF87a", "gif"},
        {"GIF89a", "gif"},
    };
    // Bytes shorter than a signature can't match it, so empty input falls through to nullopt.
    for (const auto& [signature, format] : kSignatures)
        if (bytes.starts_with(signature))
            return DecodedImage{1, 1, format};
    return std::nullopt;
}

}  // namespace platform::fake
