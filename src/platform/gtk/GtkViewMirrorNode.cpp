#include "platform/gtk/GtkViewMirrorNode.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/gtk/GtkViewMirrorFace.h"
#include "platform/gtk/GtkViewMirrorWidgetSource.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

namespace platform {

namespace {

// How long an animated progress change takes to reach its value on screen.
constexpr double kGlideSeconds = 0.25;

double loopNow() {
    RunLoop* loop = platform::current().runLoop;
    return loop ? loop->now() : 0;
}

ui::Point boundsOriginOf(const ui::View& view) {
    if (const auto* scroll = dynamic_cast<const ui::ScrollView*>(&view))
        return scroll->contentOffset();
    return {};
}

// Presses pass through the box's window as if it were not there, to what lies beneath it: the top
// level, whose capture phase turns them into touches, or a web page's own widget.
void passInput(GtkWidget* box, gpointer) {
    gdk_window_set_pass_through(gtk_widget_get_window(box), TRUE);
}

}  // namespace

GtkViewMirrorNode::GtkViewMirrorNode(ui::View& view, GtkViewMirrorContext& context)
    : view_(view.weakRef()), context_(&context) {
    box_ = gtk_fixed_new();
    g_object_ref_sink(box_);
    // A box of its own window stacks over an engine's native widget beneath it in the model's order, as a
    // window-less one drawn into its parent's window could not; it takes no input itself.
    gtk_widget_set_has_window(box_, TRUE);
    g_signal_connect(box_, "realize", G_CALLBACK(passInput), nullptr);
    face_ = gtk_drawing_area_new();
    // Without a window of its own the face lets every press reach the top-level window, where the mirror
    // turns it into a touch of the model; only an engine's native widget takes presses itself.
    gtk_widget_set_has_window(face_, FALSE);
    g_signal_connect(face_, "draw", G_CALLBACK(drawFace), this);
    gtk_fixed_put(GTK_FIXED(box_), face_, 0, 0);
    gtk_widget_show(face_);
    if (const auto* progress = dynamic_cast<const ui::ProgressView*>(&view))
        glide_ = {progress->progress(), 0, 0};
}

GtkViewMirrorNode::~GtkViewMirrorNode() {
    // The subtree goes first, so that no engine's widget is destroyed with the boxes: the engines keep
    // their widgets and may show them again in another place.
    children_.clear();
    if (native_) {
        if (gtk_widget_get_parent(native_) == box_)
            gtk_container_remove(GTK_CONTAINER(box_), native_);
        g_object_unref(native_);
    }
    g_signal_handlers_disconnect_by_data(face_, this);
    gtk_widget_destroy(box_);
    g_object_unref(box_);
}

void GtkViewMirrorNode::sync(GtkViewMirrorContext& context, GtkContainer* parent,
                             const GtkViewMirrorPlacement& placement,
                             const std::function<void(GtkViewMirrorNode&)>& noteNode) {
    ui::View* view = view_.get();
    if (!view)
        return;
    noteNode(*this);
    place(parent, shownGeometry(*view, context, placement));

    const double alpha = context.animations.alpha(*view, context.now);
    if (alpha != shownAlpha_) {
        shownAlpha_ = alpha;
        gtk_widget_set_opacity(box_, alpha);
    }
    // A view too transparent to show takes no touch in the model; unshown, its box keeps an engine's
    // widget inside it from taking the presses meant for a page beneath.
    const bool visible = !view->isHidden() && alpha >= ui::View::kMinimumTouchAlpha;
    if (shownVisible_ != visible || !placed_) {
        shownVisible_ = visible;
        gtk_widget_set_visible(box_, shownVisible_);
    }
    placed_ = true;
    onScreen_ = placement.shown && shownVisible_ && alpha > 0;
    attachNative();
    syncChildren(context);
    const GtkViewMirrorPlacement inner{scaleX_, scaleY_, boundsOriginOf(*view), onScreen_};
    for (auto& child : children_)
        child->sync(context, GTK_CONTAINER(box_), inner, noteNode);
}

// The view's frame as it shows now, scaled about its centre by its transform, in the parent box's pixels
// (whole ones, the edges rounded so that neighbours meet). Also keeps the pixels per point of the view's
// own content.
GtkViewMirrorNode::Geometry GtkViewMirrorNode::shownGeometry(const ui::View& view,
                                                             const GtkViewMirrorContext& context,
                                                             const GtkViewMirrorPlacement& placement) {
    const ui::Rect frame = context.animations.frame(view, context.now);
    const ui::Transform transform = context.animations.transform(view, context.now);
    const double width = frame.width * transform.sx;
    const double height = frame.height * transform.sy;
    const double left = (frame.center().x - width / 2 - placement.boundsOrigin.x) * placement.scaleX;
    const double top = (frame.center().y - height / 2 - placement.boundsOrigin.y) * placement.scaleY;
    const int x = static_cast<int>(std::lround(left));
    const int y = static_cast<int>(std::lround(top));
    const int right = static_cast<int>(std::lround(left + width * placement.scaleX));
    const int bottom = static_cast<int>(std::lround(top + height * placement.scaleY));
    scaleX_ = placement.scaleX * transform.sx;
    scaleY_ = placement.scaleY * transform.sy;
    return {x, y, std::max(0, right - x), std::max(0, bottom - y)};
}

void GtkViewMirrorNode::put(GtkContainer* parent, GtkWidget* widget, int x, int y) {
    if (GTK_IS_LAYOUT(parent))
        gtk_layout_put(GTK_LAYOUT(parent), widget, x, y);
    else
        gtk_fixed_put(GTK_FIXED(parent), widget, x, y);
}

void GtkViewMirrorNode::move(GtkContainer* parent, GtkWidget* widget, int x, int y) {
    if (GTK_IS_LAYOUT(parent))
        gtk_layout_move(GTK_LAYOUT(parent), widget, x, y);
    else
        gtk_fixed_move(GTK_FIXED(parent), widget, x, y);
}

void GtkViewMirrorNode::place(GtkContainer* parent, const Geometry& geometry) {
    if (parent_ != parent) {
        if (parent_)
            gtk_container_remove(parent_, box_);
        put(parent, box_, geometry.x, geometry.y);
        parent_ = parent;
    } else if (geometry.x != geometry_.x || geometry.y != geometry_.y) {
        move(parent, box_, geometry.x, geometry.y);
    }
    if (!placed_ || geometry.width != geometry_.width || geometry.height != geometry_.height) {
        gtk_widget_set_size_request(box_, geometry.width, geometry.height);
        gtk_widget_set_size_request(face_, geometry.width, geometry.height);
        if (native_)
            gtk_widget_set_size_request(native_, geometry.width, geometry.height);
        gtk_widget_queue_draw(face_);
    }
    geometry_ = geometry;
}

void GtkViewMirrorNode::attachNative() {
    auto* web = dynamic_cast<ui::WebView*>(view_.get());
    auto* source = web ? dynamic_cast<GtkViewMirrorWidgetSource*>(web->backend()) : nullptr;
    if (source && scaleX_ != nativeScale_) {
        nativeScale_ = scaleX_;
        source->setMirrorScale(scaleX_);
    }
    if (native_)
        return;
    GtkWidget* widget = source ? source->mirrorWidget() : nullptr;
    if (!widget)
        return;
    // A widget that still sits in another place (its view moved in the model) leaves that place first.
    if (GtkWidget* oldParent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(oldParent), widget);
    native_ = GTK_WIDGET(g_object_ref(widget));
    gtk_widget_set_size_request(native_, geometry_.width, geometry_.height);
    gtk_fixed_put(GTK_FIXED(box_), native_, 0, 0);
    gtk_widget_show(native_);
    // The native widget lies over the face and under the subviews' boxes.
    if (!children_.empty())
        orderChildren();
}

void GtkViewMirrorNode::syncChildren(GtkViewMirrorContext& context) {
    const auto& subviews = view_.get()->subviews();
    std::vector<std::unique_ptr<GtkViewMirrorNode>> next;
    next.reserve(subviews.size());
    // New boxes are put behind the kept ones' backs, so they land in front; only a kept node out of its
    // old order, or one behind a new node, needs the boxes put again.
    bool reordered = false;
    bool madeNew = false;
    std::ptrdiff_t lastKept = -1;
    for (const auto& subview : subviews) {
        auto found = std::find_if(children_.begin(), children_.end(),
                                  [&](const auto& child) { return child && child->view() == subview.get(); });
        if (found == children_.end()) {
            next.push_back(std::make_unique<GtkViewMirrorNode>(*subview, context));
            madeNew = true;
            continue;
        }
        const std::ptrdiff_t index = found - children_.begin();
        reordered = reordered || madeNew || index < lastKept;
        lastKept = index;
        next.push_back(std::move(*found));
    }
    children_ = std::move(next);
    if (reordered)
        orderChildren();
}

// GtkFixed draws its children in the order they were put: the boxes of the subviews are taken out and
// put again in the model's order, behind nothing but the face and the native widget.
void GtkViewMirrorNode::orderChildren() {
    for (auto& child : children_) {
        if (child->parent_ == GTK_CONTAINER(box_)) {
            gtk_container_remove(GTK_CONTAINER(box_), child->box_);
            child->parent_ = nullptr;
        }
    }
    for (auto& child : children_) {
        gtk_fixed_put(GTK_FIXED(box_), child->box_, child->geometry_.x, child->geometry_.y);
        child->parent_ = GTK_CONTAINER(box_);
    }
}

void GtkViewMirrorNode::contentChanged(double now) {
    if (const auto* progress = dynamic_cast<const ui::ProgressView*>(view_.get())) {
        const double from = shownProgress(now);
        glide_ = progress->lastChangeAnimated() ? Glide{from, now, now + kGlideSeconds}
                                                : Glide{progress->progress(), now, now};
    }
    redraw();
}

double GtkViewMirrorNode::shownProgress(double now) const {
    const auto* progress = dynamic_cast<const ui::ProgressView*>(view_.get());
    if (!progress)
        return 0;
    if (now >= glide_.end || glide_.end <= glide_.begin)
        return progress->progress();
    const double share = GtkViewMirrorAnimations::ease(ui::AnimationCurve::EaseOut,
                                                       (now - glide_.begin) / (glide_.end - glide_.begin));
    return glide_.from + (progress->progress() - glide_.from) * share;
}

GtkViewMirrorMovement GtkViewMirrorNode::movement(const GtkViewMirrorContext& context) const {
    const ui::View* view = view_.get();
    if (!view || !onScreen_)
        return GtkViewMirrorMovement::None;
    if (const auto* spinner = dynamic_cast<const ui::ActivityIndicatorView*>(view);
        spinner && spinner->isAnimating())
        return GtkViewMirrorMovement::Steps;
    if ((dynamic_cast<const ui::ProgressView*>(view) && context.now < glide_.end) ||
        context.animations.movesBackground(*view, context.now))
        return GtkViewMirrorMovement::EveryFrame;
    return GtkViewMirrorMovement::None;
}

void GtkViewMirrorNode::redrawIfMoved(double now) {
    if (dynamic_cast<const ui::ActivityIndicatorView*>(view_.get()) &&
        GtkViewMirrorFace::spinnerStep(now) == drawnStep_)
        return;
    redraw();
}

void GtkViewMirrorNode::redraw() {
    gtk_widget_queue_draw(face_);
}

gboolean GtkViewMirrorNode::drawFace(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* node = static_cast<GtkViewMirrorNode*>(self);
    const ui::View* view = node->view_.get();
    // A view scaled to nothing shows nothing, and a degenerate matrix would spoil the shared context.
    if (!view || node->scaleX_ <= 0 || node->scaleY_ <= 0)
        return FALSE;
    const double now = loopNow();
    GtkViewMirrorLook look{node->context_->animations.backgroundColor(*view, now), node->shownProgress(now),
                           now};
    node->drawnStep_ = GtkViewMirrorFace::spinnerStep(now);
    cairo_save(cr);
    cairo_scale(cr, node->scaleX_, node->scaleY_);
    GtkViewMirrorFace::draw(cr, *view, look, node->context_->images);
    cairo_restore(cr);
    return FALSE;
}

}  // namespace platform
