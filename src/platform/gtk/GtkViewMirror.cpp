#include "platform/gtk/GtkViewMirror.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/gtk/GtkViewMirrorFace.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace platform {

namespace {

gboolean drawScreen(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return FALSE;
}

// The pictures a view shows, or may show without a change of the model (a button's other states).
void notePictures(const ui::View& view, std::set<std::string>& names) {
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        names.insert(image->image());
    } else if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        for (const auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted,
                                 ui::ControlState::Selected, ui::ControlState::Disabled}) {
            names.insert(button->image(state));
            names.insert(button->backgroundImage(state));
        }
    }
}

}  // namespace

GtkViewMirror::GtkViewMirror() : context_{images_, animations_, 0} {
    // A layout keeps the size it is given, where a GtkFixed would grow with views that lie off the
    // screen (a menu waiting beside it) and take the window with it. Its window takes the presses the
    // boxes let through, so that they reach the top level's capture phase complete with their release.
    container_ = gtk_layout_new(nullptr, nullptr);
    g_object_ref_sink(container_);
    gtk_widget_add_events(container_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    screen_ = gtk_drawing_area_new();
    gtk_widget_set_has_window(screen_, FALSE);
    g_signal_connect(screen_, "draw", G_CALLBACK(drawScreen), nullptr);
    gtk_layout_put(GTK_LAYOUT(container_), screen_, 0, 0);
    gtk_widget_show(screen_);
    gtk_widget_show(container_);
    g_signal_connect(container_, "realize", G_CALLBACK(+[](GtkWidget* widget, GtkViewMirrorImages* images) {
                         images->setTarget(gtk_widget_get_window(widget));
                     }),
                     &images_);
    g_signal_connect(container_, "unrealize",
                     G_CALLBACK(+[](GtkWidget*, GtkViewMirrorImages* images) { images->setTarget(nullptr); }),
                     &images_);
    animationObserver_ = ui::Animator::shared().observe(
        [this](const ui::AnimationRecord&, ui::AnimationEvent) { schedule(); });
}

GtkViewMirror::~GtkViewMirror() {
    g_signal_handlers_disconnect_by_data(container_, &images_);
    if (tickId_)
        gtk_widget_remove_tick_callback(container_, tickId_);
    if (stepTimer_)
        g_source_remove(stepTimer_);
    treeObserver_.reset();
    index_.clear();
    root_.reset();
    gtk_widget_destroy(container_);
    g_object_unref(container_);
}

void GtkViewMirror::attach(ui::Window& window) {
    treeObserver_.reset();
    index_.clear();
    root_.reset();
    window_ = window.weakRef();
    const Size screen = window.screenSize();
    setZoom(zoom_, origin_, {screen.width * zoom_, screen.height * zoom_});
    treeObserver_ = window.observeTreeChanges(
        [this](ui::View& view, ui::ViewChange change) { viewChanged(view, change); });
    root_ = std::make_unique<GtkViewMirrorNode>(window, context_);
    syncNow();
}

void GtkViewMirror::setZoom(double zoom, ui::Point origin, ui::Size area) {
    zoom_ = zoom > 0 ? zoom : 1;
    origin_ = origin;
    const int width = static_cast<int>(std::lround(area.width));
    const int height = static_cast<int>(std::lround(area.height));
    gtk_widget_set_size_request(screen_, width, height);
    gtk_layout_set_size(GTK_LAYOUT(container_), static_cast<guint>(std::max(width, 0)),
                        static_cast<guint>(std::max(height, 0)));
    schedule();
}

double GtkViewMirror::now() const {
    RunLoop* loop = platform::current().runLoop;
    return loop ? loop->now() : 0;
}

void GtkViewMirror::viewChanged(ui::View& view, ui::ViewChange change) {
    const bool look = change == ui::ViewChange::Content || change == ui::ViewChange::BackgroundColor ||
                      change == ui::ViewChange::CornerRadius;
    if (look) {
        if (GtkViewMirrorNode* node = nodeFor(view))
            node->contentChanged(now());
    }
    schedule();
}

GtkViewMirrorNode* GtkViewMirror::nodeFor(const ui::View& view) const {
    const auto found = index_.find(&view);
    return found != index_.end() && found->second->view() == &view ? found->second : nullptr;
}

void GtkViewMirror::schedule() {
    passPending_ = true;
    wakeOnNextFrame();
}

void GtkViewMirror::wakeOnNextFrame() {
    if (stepTimer_) {
        g_source_remove(stepTimer_);
        stepTimer_ = 0;
    }
    if (tickId_ == 0 && onScreen_)
        tickId_ = gtk_widget_add_tick_callback(container_, tick, this, nullptr);
}

void GtkViewMirror::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_)
        return;
    onScreen_ = onScreen;
    if (onScreen_) {
        schedule();
        return;
    }
    // The frames stop at the next tick, which finds the mirror off screen; a spinner's wait ends now.
    if (stepTimer_) {
        g_source_remove(stepTimer_);
        stepTimer_ = 0;
    }
    moving_ = false;
}

gboolean GtkViewMirror::tick(GtkWidget*, GdkFrameClock*, gpointer self) {
    auto* mirror = static_cast<GtkViewMirror*>(self);
    if (!mirror->onScreen_) {
        // The pass waits for the way back on screen, which asks for one.
        mirror->tickId_ = 0;
        mirror->passPending_ = true;
        return G_SOURCE_REMOVE;
    }
    if (mirror->passPending_ || mirror->animations_.running()) {
        mirror->syncNow();
    } else {
        const double now = mirror->now();
        for (GtkViewMirrorNode* node : mirror->movingFaces_)
            node->redrawIfMoved(now);
    }
    if (mirror->continueAfterFrame())
        return G_SOURCE_CONTINUE;
    mirror->tickId_ = 0;
    return G_SOURCE_REMOVE;
}

// Animations and faces that move on every frame need the next frame; spinners alone need the frame of
// their next step, which a timer waits for without frames in between.
bool GtkViewMirror::continueAfterFrame() {
    context_.now = now();
    bool everyFrame = passPending_ || animations_.running();
    bool steps = false;
    for (GtkViewMirrorNode* node : movingFaces_) {
        const GtkViewMirrorMovement movement = node->movement(context_);
        everyFrame = everyFrame || movement == GtkViewMirrorMovement::EveryFrame;
        steps = steps || movement == GtkViewMirrorMovement::Steps;
    }
    moving_ = everyFrame || steps;
    if (everyFrame || !steps)
        return everyFrame;
    const double perStep = 1.0 / GtkViewMirrorFace::kSpinnerSpokes;
    const double wait = (std::floor(context_.now / perStep) + 1) * perStep - context_.now;
    stepTimer_ = g_timeout_add(std::max(1u, static_cast<guint>(std::ceil(wait * 1000))), stepDue, this);
    return false;
}

gboolean GtkViewMirror::stepDue(gpointer self) {
    auto* mirror = static_cast<GtkViewMirror*>(self);
    mirror->stepTimer_ = 0;
    mirror->wakeOnNextFrame();
    return G_SOURCE_REMOVE;
}

void GtkViewMirror::syncNow() {
    passPending_ = false;
    movingFaces_.clear();
    if (!window()) {
        index_.clear();
        root_.reset();
        moving_ = false;
        return;
    }
    context_.now = now();
    index_.clear();
    // The root's placement puts the screen's corner at the origin: its bounds seem to begin that far
    // before it, in points.
    const GtkViewMirrorPlacement root{zoom_, zoom_, {-origin_.x / zoom_, -origin_.y / zoom_}, true};
    root_->sync(context_, GTK_CONTAINER(container_), root,
                [&](GtkViewMirrorNode& node) { index_[node.address()] = &node; });
    // Whether a face shows is known once the pass has placed its whole branch.
    std::set<std::string> pictures;
    for (const auto& [view, node] : index_) {
        if (node->movement(context_) != GtkViewMirrorMovement::None)
            movingFaces_.push_back(node);
        notePictures(*view, pictures);
    }
    // A picture that no view shows any more (a screen left behind) goes until one shows it again.
    images_.keepOnly(pictures);
    for (GtkViewMirrorNode* node : movingFaces_)
        node->redrawIfMoved(context_.now);
    moving_ = animations_.running() || !movingFaces_.empty();
    ++passes_;
    passObservers_.call();
}

Subscription GtkViewMirror::observePasses(std::function<void()> observer) {
    return passObservers_.subscribe(std::move(observer));
}

}  // namespace platform
