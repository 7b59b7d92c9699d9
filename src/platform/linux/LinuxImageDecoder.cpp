#include "platform/linux/LinuxImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace platform {

namespace {

// gdk-pixbuf's names of the formats the phone reads, in the order they are tried.
constexpr const char* kFormats[] = {"png", "jpeg", "gif", "bmp", "tiff", "ico", "xbm"};

// The lowest row the loader has filled in so far.
void noteUpdatedArea(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer bottom) {
    *static_cast<gint*>(bottom) = std::max(*static_cast<gint*>(bottom), y + height);
}

// The picture when the loader of the format takes all the bytes and fills in every row of one: a
// progressive loader gives a picture of a file cut short too, with its missing rows blank. The loader is
// closed either way, as gdk-pixbuf asks.
std::optional<DecodedImage> decodeAs(const char* format, const Bytes& bytes) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
    if (!loader) {
        g_clear_error(&error);
        return std::nullopt;
    }
    gint bottom = 0;
    g_signal_connect(loader, "area-updated", G_CALLBACK(noteUpdatedArea), &bottom);
    const auto* data = reinterpret_cast<const guchar*>(bytes.data());
    bool taken = gdk_pixbuf_loader_write(loader, data, bytes.size(), &error);
    g_clear_error(&error);
    taken = gdk_pixbuf_loader_close(loader, taken ? &error : nullptr) && taken;
    g_clear_error(&error);
    std::optional<DecodedImage> image;
    GdkPixbuf* pixbuf = taken ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && bottom >= gdk_pixbuf_get_height(pixbuf))
        image = DecodedImage{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), format};
    g_object_unref(loader);
    return image;
}

}  // namespace

std::optional<DecodedImage> LinuxImageDecoder::decodeImage(const Bytes& bytes) const {
    if (bytes.empty())
        return std::nullopt;
    for (const char* format : kFormats)
        if (auto image = decodeAs(format, bytes))
            return image;
    return std::nullopt;
}

}  // namespace platform
