#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace platform {

// A decoded picture, ready to draw, and its pixels per point: 2 for an "@2x" file.
struct GtkViewMirrorPicture {
    cairo_surface_t* surface = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1;

    double pointWidth() const { return pixelWidth / scale; }
    double pointHeight() const { return pixelHeight / scale; }
};

// The pictures of the mirrored views, loaded once per name while some view shows them. A name is found
// as the view model finds it (ui::ImageResource, with the installed resources and device profile), so a
// scale-2 device shows the "@2x" file and a tablet its "~ipad" one. Once the mirror's window exists the
// pictures are surfaces of the window's kind, which the display server holds (on X a pixmap), so that a
// draw copies nothing from the app and the decoded pixels need not stay in it; before that, and off X,
// they are image surfaces.
class GtkViewMirrorImages {
  public:
    GtkViewMirrorImages() = default;
    ~GtkViewMirrorImages();
    GtkViewMirrorImages(const GtkViewMirrorImages&) = delete;
    GtkViewMirrorImages& operator=(const GtkViewMirrorImages&) = delete;

    // The window whose kind of surface pictures become from now on; none lets go of every picture.
    void setTarget(GdkWindow* window);
    // The picture for the name; none for "", for a name the resources do not hold and for a file that
    // does not decode. The cache keeps the reference.
    const GtkViewMirrorPicture* picture(const std::string& name);
    // Lets go of every picture whose name is not among these, the names that views still show.
    void keepOnly(const std::set<std::string>& names);
    // A square picture the mirror draws itself (a spinner at one step of its turn), painted once per key
    // into a surface of the given side in pixels, whose coordinates the painter gets.
    const GtkViewMirrorPicture& drawn(const std::string& key, int pixels,
                                      const std::function<void(cairo_t*)>& paint);
    std::size_t loadedCount() const { return loaded_.size(); }

  private:
    GtkViewMirrorPicture load(const std::string& name) const;
    cairo_surface_t* blank(int width, int height) const;
    void clear();

    GdkWindow* target_ = nullptr;
    std::map<std::string, GtkViewMirrorPicture> loaded_;
    std::map<std::string, GtkViewMirrorPicture> drawn_;
};

}  // namespace platform
