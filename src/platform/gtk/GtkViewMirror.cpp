#include "platform/gtk/GtkViewMirror.h"

#include <vector>

#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animator.h"

namespace platform {

namespace {

gboolean drawScreen(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return FALSE;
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
    animationObserver_ = ui::Animator::shared().observe(
        [this](const ui::AnimationRecord&, ui::AnimationEvent) { schedule(); });
}

GtkViewMirror::~GtkViewMirror() {
    if (tickId_)
        gtk_widget_remove_tick_callback(container_, tickId_);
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
    gtk_widget_set_size_request(screen_, static_cast<int>(screen.width), static_cast<int>(screen.height));
    gtk_widget_set_size_request(container_, static_cast<int>(screen.width), static_cast<int>(screen.height));
    gtk_layout_set_size(GTK_LAYOUT(container_), static_cast<guint>(screen.width),
                        static_cast<guint>(screen.height));
    treeObserver_ = window.observeTreeChanges(
        [this](ui::View& view, ui::ViewChange change) { viewChanged(view, change); });
    root_ = std::make_unique<GtkViewMirrorNode>(window, context_);
    syncNow();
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
    if (tickId_ == 0)
        tickId_ = gtk_widget_add_tick_callback(container_, tick, this, nullptr);
}

gboolean GtkViewMirror::tick(GtkWidget*, GdkFrameClock*, gpointer self) {
    auto* mirror = static_cast<GtkViewMirror*>(self);
    mirror->syncNow();
    if (mirror->moving_)
        return G_SOURCE_CONTINUE;
    mirror->tickId_ = 0;
    return G_SOURCE_REMOVE;
}

void GtkViewMirror::syncNow() {
    if (!window()) {
        index_.clear();
        root_.reset();
        moving_ = false;
        return;
    }
    context_.now = now();
    index_.clear();
    std::vector<GtkViewMirrorNode*> animatedFaces;
    root_->sync(context_, GTK_CONTAINER(container_), {}, [&](GtkViewMirrorNode& node) {
        index_[node.address()] = &node;
        if (node.needsFrames(context_))
            animatedFaces.push_back(&node);
    });
    for (GtkViewMirrorNode* node : animatedFaces)
        node->redraw();
    moving_ = animations_.running() || !animatedFaces.empty();
    ++passes_;
    passObservers_.call();
}

Subscription GtkViewMirror::observePasses(std::function<void()> observer) {
    return passObservers_.subscribe(std::move(observer));
}

}  // namespace platform
