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
// the superview's bounds origin (the content offset of a scroll view), and whether the superview shows
// at all (none of its own superviews hidden or fully transparent).
struct GtkViewMirrorPlacement {
    double scaleX = 1;
    double scaleY = 1;
    ui::Point boundsOrigin;
    bool shown = true;
};

// How a face moves by itself, between the passes that the model's changes bring: not at all, in steps (a
// spinner's turn, drawn only when its leading spoke moves on) or on every frame (a gliding bar, an
// animated background colour).
enum class GtkViewMirrorMovement { None, Steps, EveryFrame };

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
    // How the face moves by itself now; a view that does not show (hidden, fully transparent, itself or
    // through a superview) does not move.
    GtkViewMirrorMovement movement(const GtkViewMirrorContext& context) const;
    // Draws the face again when what it shows at this moment differs from what it drew last.
    void redrawIfMoved(double now);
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
    // The scale last handed to the engine of the native widget.
    double nativeScale_ = 1;
    bool shownVisible_ = true;
    // Whether the view shows on screen as of the last pass: it and every superview not hidden, with some
    // alpha.
    bool onScreen_ = true;
    // The spinner's leading spoke at its last draw.
    int drawnStep_ = -1;
    Glide glide_;
};

}  // namespace platform
