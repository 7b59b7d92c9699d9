#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>
#include <string>

namespace platform {

// A decoded picture and its pixels per point: 2 for an "@2x" file.
struct GtkViewMirrorPicture {
    GdkPixbuf* pixbuf = nullptr;
    double scale = 1;

    double pointWidth() const { return gdk_pixbuf_get_width(pixbuf) / scale; }
    double pointHeight() const { return gdk_pixbuf_get_height(pixbuf) / scale; }
};

// The pictures of the mirrored views, loaded once per name. A name is found as the view model finds it
// (ui::ImageResource, with the installed resources and device scale), so a scale-2 device shows the
// "@2x" file.
class GtkViewMirrorImages {
  public:
    GtkViewMirrorImages() = default;
    ~GtkViewMirrorImages();
    GtkViewMirrorImages(const GtkViewMirrorImages&) = delete;
    GtkViewMirrorImages& operator=(const GtkViewMirrorImages&) = delete;

    // The picture for the name; none for "", for a name the resources do not hold and for a file that
    // does not decode. The cache keeps the reference.
    const GtkViewMirrorPicture* picture(const std::string& name);

  private:
    std::map<std::string, GtkViewMirrorPicture> loaded_;
};

}  // namespace platform
