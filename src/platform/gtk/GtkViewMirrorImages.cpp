#include "platform/gtk/GtkViewMirrorImages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/ui/ImageResource.h"

namespace platform {

GtkViewMirrorImages::~GtkViewMirrorImages() {
    clear();
}

void GtkViewMirrorImages::clear() {
    for (auto* pictures : {&loaded_, &drawn_}) {
        for (auto& [name, picture] : *pictures) {
            if (picture.surface)
                cairo_surface_destroy(picture.surface);
        }
        pictures->clear();
    }
}

cairo_surface_t* GtkViewMirrorImages::blank(int width, int height) const {
    return target_ ? gdk_window_create_similar_surface(target_, CAIRO_CONTENT_COLOR_ALPHA, width, height)
                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

void GtkViewMirrorImages::setTarget(GdkWindow* window) {
    if (window == target_)
        return;
    // Surfaces of the old window's kind may not fit the new one; they are made again when drawn.
    clear();
    target_ = window;
}

GtkViewMirrorPicture GtkViewMirrorImages::load(const std::string& name) const {
    GtkViewMirrorPicture picture;
    const auto path = ui::ImageResource::findPath(name);
    // A broken file shows no picture, as a name the resources lack does.
    GdkPixbuf* pixbuf = path ? gdk_pixbuf_new_from_file(path->c_str(), nullptr) : nullptr;
    if (!pixbuf)
        return picture;
    picture.pixelWidth = gdk_pixbuf_get_width(pixbuf);
    picture.pixelHeight = gdk_pixbuf_get_height(pixbuf);
    picture.scale = path->find("@2x") != std::string::npos ? 2 : 1;
    cairo_surface_t* image = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
    g_object_unref(pixbuf);
    if (!target_) {
        picture.surface = image;
        return picture;
    }
    picture.surface = blank(picture.pixelWidth, picture.pixelHeight);
    cairo_t* cr = cairo_create(picture.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return picture;
}

const GtkViewMirrorPicture* GtkViewMirrorImages::picture(const std::string& name) {
    if (name.empty())
        return nullptr;
    auto found = loaded_.find(name);
    if (found == loaded_.end())
        found = loaded_.emplace(name, load(name)).first;
    return found->second.surface ? &found->second : nullptr;
}

const GtkViewMirrorPicture& GtkViewMirrorImages::drawn(const std::string& key, int pixels,
                                                       const std::function<void(cairo_t*)>& paint) {
    auto found = drawn_.find(key);
    if (found == drawn_.end()) {
        GtkViewMirrorPicture picture{blank(pixels, pixels), pixels, pixels, 1};
        cairo_t* cr = cairo_create(picture.surface);
        paint(cr);
        cairo_destroy(cr);
        found = drawn_.emplace(key, picture).first;
    }
    return found->second;
}

void GtkViewMirrorImages::keepOnly(const std::set<std::string>& names) {
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (names.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.surface)
            cairo_surface_destroy(it->second.surface);
        it = loaded_.erase(it);
    }
}

}  // namespace platform
