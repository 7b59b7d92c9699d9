#pragma once

#include <glib.h>

#include <functional>

namespace platform {

// Looks at a condition once per turn of GLib's default main context, before the loop waits, and runs
// the action on that turn when it holds. The shell uses it for state of the model that has no change
// notification of its own (which window is the key window). The condition must be cheap and change nothing;
// it is asked until the watch goes.
class GtkIterationWatch {
  public:
    GtkIterationWatch(std::function<bool()> isDue, std::function<void()> action);
    ~GtkIterationWatch();
    GtkIterationWatch(const GtkIterationWatch&) = delete;
    GtkIterationWatch& operator=(const GtkIterationWatch&) = delete;

  private:
    struct Source;
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean check(GSource* source);
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
    bool due() const { return isDue_ && isDue_(); }

    std::function<bool()> isDue_;
    std::function<void()> action_;
    GSource* source_ = nullptr;
};

}  // namespace platform
