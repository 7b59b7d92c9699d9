#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Subscription.h"
#include "platform/gtk/GtkViewMirrorAnimations.h"
#include "platform/gtk/GtkViewMirrorImages.h"
#include "platform/gtk/GtkViewMirrorNode.h"
#include "platform/ui/Window.h"

namespace platform {

// Mirrors the view tree of one model window into GTK widgets: one GtkViewMirrorNode per view, in the
// model's z-order, over a black screen of the window's size, in a layout of exactly that size. A change of
// the model asks for a pass on the container's next frame (the frame clock's tick); while animations run,
// every frame is a pass that shows their interpolated values. Between passes only the faces that move by
// themselves are drawn again: a gliding bar on every frame, a spinner only when its leading spoke moves
// on, waiting for that moment without frames. Nothing moves while the mirror is off screen (its window
// unmapped or iconified); the first frame back is a pass. Positions are in points times the zoom, which
// the window sets from its size (one GTK unit per point at zoom 1, where the window's scale factor alone
// decides the pixels per point); web pages are zoomed alike.
class GtkViewMirror {
  public:
    GtkViewMirror();
    ~GtkViewMirror();
    GtkViewMirror(const GtkViewMirror&) = delete;
    GtkViewMirror& operator=(const GtkViewMirror&) = delete;

    // The widget to put in a window; the mirror keeps a reference of its own.
    GtkWidget* container() const { return container_; }

    // Mirrors this window from now on, in place of any earlier one.
    void attach(ui::Window& window);
    // GTK units per point, and where the screen's top left corner lies in the container, in GTK units;
    // the black backdrop fills the area. The next pass places every view anew.
    void setZoom(double zoom, ui::Point origin, ui::Size area);
    double zoom() const { return zoom_; }
    ui::Point origin() const { return origin_; }
    ui::Window* window() const { return window_ ? window_.get()->asWindow() : nullptr; }

    // A pass at once, as the frame clock would run it.
    void syncNow();
    // The node of a mirrored view, as of the last pass.
    GtkViewMirrorNode* nodeFor(const ui::View& view) const;
    std::uint64_t passes() const { return passes_; }
    const GtkViewMirrorImages& images() const { return images_; }
    // Whether the widgets show the model as it stands: no pass pending and nothing moving.
    bool settled() const { return tickId_ == 0 && stepTimer_ == 0; }
    // Whether the last frame showed movement (animations, a spinner), so more frames follow.
    bool moving() const { return moving_; }
    // Whether the window shows the mirror; the window tells (GtkViewMirrorWindow).
    void setOnScreen(bool onScreen);
    bool onScreen() const { return onScreen_; }
    // Whether animations of the model are left to show; a spinner does not count, it may turn for ever.
    bool animating() const { return animations_.running(); }
    // Called after every pass.
    Subscription observePasses(std::function<void()> observer);

  private:
    // A pass on the next frame.
    void schedule();
    void wakeOnNextFrame();
    void viewChanged(ui::View& view, ui::ViewChange change);
    double now() const;
    // After a frame: whether the next one is needed, or else when the next spinner step is due.
    bool continueAfterFrame();
    static gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
    static gboolean stepDue(gpointer self);

    GtkWidget* container_ = nullptr;
    GtkWidget* screen_ = nullptr;
    GtkViewMirrorImages images_;
    GtkViewMirrorAnimations animations_;
    GtkViewMirrorContext context_;
    ui::WeakRef<ui::View> window_;
    std::unique_ptr<GtkViewMirrorNode> root_;
    std::unordered_map<const ui::View*, GtkViewMirrorNode*> index_;
    Subscription treeObserver_;
    Subscription animationObserver_;
    SubscriberList<> passObservers_;
    // The faces that moved by themselves at the last pass; valid until the next pass, which alone drops
    // nodes.
    std::vector<GtkViewMirrorNode*> movingFaces_;
    guint tickId_ = 0;
    guint stepTimer_ = 0;
    double zoom_ = 1;
    ui::Point origin_;
    bool passPending_ = false;
    bool onScreen_ = true;
    bool moving_ = false;
    std::uint64_t passes_ = 0;
};

}  // namespace platform
