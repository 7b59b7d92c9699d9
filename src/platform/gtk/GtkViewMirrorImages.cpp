#include "platform/gtk/GtkViewMirrorImages.h"

#include "platform/ui/ImageResource.h"

namespace platform {

GtkViewMirrorImages::~GtkViewMirrorImages() {
    for (auto& [name, picture] : loaded_) {
        if (picture.pixbuf)
            g_object_unref(picture.pixbuf);
    }
}

const GtkViewMirrorPicture* GtkViewMirrorImages::picture(const std::string& name) {
    if (name.empty())
        return nullptr;
    auto found = loaded_.find(name);
    if (found == loaded_.end()) {
        GtkViewMirrorPicture picture;
        if (auto path = ui::ImageResource::findPath(name)) {
            // A broken file shows no picture, as a name the resources lack does.
            picture.pixbuf = gdk_pixbuf_new_from_file(path->c_str(), nullptr);
            picture.scale = path->find("@2x") != std::string::npos ? 2 : 1;
        }
        found = loaded_.emplace(name, picture).first;
    }
    return found->second.pixbuf ? &found->second : nullptr;
}

}  // namespace platform
