#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/gtk/GtkViewMirrorAnimations.h"
#include "platform/gtk/GtkViewMirrorImages.h"
#include "platform/ui/View.h"

namespace platform {

// What every node of one mirror shares during a pass.
struct GtkViewMirrorContext {
    GtkViewMirrorImages& images;
    const GtkViewMirrorAnimations& animations;
    double now = 0;
};

// Where a node's view lies in the widgets: its superview's widget pixels per point of the superview,
// and the superview's bounds origin (the content offset of a scroll view).
struct GtkViewMirrorPlacement {
    double scaleX = 1;
    double scaleY = 1;
    ui::Point boundsOrigin;
};

// The widgets of one view of the model: a GtkFixed that holds, in z-order, the face (a window-less
// drawing area with the view's own look), the native widget of an engine (a web page) and the boxes of
// the subviews. The box lies at the view's frame as it shows now (animations and the scale transform
// applied) and carries its alpha and hidden state, so that a superview's fade or hiding reaches its
// whole subtree as on the phone.
class GtkViewMirrorNode {
  public:
    GtkViewMirrorNode(ui::View& view, GtkViewMirrorContext& context);
    ~GtkViewMirrorNode();
    GtkViewMirrorNode(const GtkViewMirrorNode&) = delete;
    GtkViewMirrorNode& operator=(const GtkViewMirrorNode&) = delete;

    // The view while it exists.
    ui::View* view() const { return view_.get(); }
    const ui::View* address() const { return view_.address(); }
    GtkWidget* box() const { return box_; }
    GtkWidget* face() const { return face_; }
    GtkWidget* nativeWidget() const { return native_; }
    const std::vector<std::unique_ptr<GtkViewMirrorNode>>& children() const { return children_; }

    // Brings this node and its subtree in step with the model: placed in the parent box at the view's
    // frame, with its subviews' nodes made, kept or dropped and in z-order. Calls noteNode for every node
    // of the subtree, so the mirror can find nodes by view.
    void sync(GtkViewMirrorContext& context, GtkContainer* parent, const GtkViewMirrorPlacement& placement,
              const std::function<void(GtkViewMirrorNode&)>& noteNode);

    // A change of the view's own look: draws the face again (and lets the progress bar glide).
    void contentChanged(double now);
    // Whether the face shows movement of its own (a spinner, a gliding bar, a background colour that is
    // animated), so the mirror draws it again on every frame.
    bool needsFrames(const GtkViewMirrorContext& context) const;
    void redraw();

  private:
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry&) const = default;
    };
    struct Glide {
        double from = 0;
        double begin = 0;
        double end = 0;
    };

    static gboolean drawFace(GtkWidget* widget, cairo_t* cr, gpointer self);
    Geometry shownGeometry(const ui::View& view, const GtkViewMirrorContext& context,
                           const GtkViewMirrorPlacement& placement);
    void place(GtkContainer* parent, const Geometry& geometry);
    // Puts or moves a widget in a GtkFixed (a view's box) or a GtkLayout (the mirror's screen).
    static void put(GtkContainer* parent, GtkWidget* widget, int x, int y);
    static void move(GtkContainer* parent, GtkWidget* widget, int x, int y);
    void attachNative();
    void syncChildren(GtkViewMirrorContext& context);
    void orderChildren();
    double shownProgress(double now) const;

    ui::WeakRef<ui::View> view_;
    GtkViewMirrorContext* context_;
    GtkWidget* box_ = nullptr;
    GtkWidget* face_ = nullptr;
    GtkWidget* native_ = nullptr;
    GtkContainer* parent_ = nullptr;
    std::vector<std::unique_ptr<GtkViewMirrorNode>> children_;
    Geometry geometry_;
    bool placed_ = false;
    double scaleX_ = 1;
    double scaleY_ = 1;
    double shownAlpha_ = 1;
    bool shownVisible_ = true;
    Glide glide_;
};

}  // namespace platform
