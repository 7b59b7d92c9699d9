#include "platform/gtk/GtkIterationWatch.h"

#include <utility>

namespace platform {

struct GtkIterationWatch::Source {
    GSource base;
    GtkIterationWatch* owner;
};

GtkIterationWatch::GtkIterationWatch(std::function<bool()> isDue, std::function<void()> action)
    : isDue_(std::move(isDue)), action_(std::move(action)) {
    static GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(Source));
    reinterpret_cast<Source*>(source_)->owner = this;
    g_source_set_name(source_, "quarlo iteration watch");
    g_source_attach(source_, nullptr);
}

GtkIterationWatch::~GtkIterationWatch() {
    g_source_destroy(source_);
    g_source_unref(source_);
}

// A due condition makes the source ready, so the loop runs the action without waiting first; otherwise
// the source neither wakes the loop nor keeps it from sleeping.
gboolean GtkIterationWatch::prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<Source*>(source)->owner->due();
}

gboolean GtkIterationWatch::check(GSource* source) {
    return reinterpret_cast<Source*>(source)->owner->due();
}

gboolean GtkIterationWatch::dispatch(GSource* source, GSourceFunc, gpointer) {
    GtkIterationWatch* owner = reinterpret_cast<Source*>(source)->owner;
    if (owner->action_)
        owner->action_();
    return G_SOURCE_CONTINUE;
}

}  // namespace platform
