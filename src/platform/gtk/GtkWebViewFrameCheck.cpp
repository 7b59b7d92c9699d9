/*
 * Runs a script in the page that walks its frames recursively and returns one word, which the
 * completion callback turns into a Frames value for the caller. The caller's answer travels
 * through WebKit's C callback as a heap copy, freed once it has been called.
 */
#include "platform/gtk/GtkWebViewFrameCheck.h"

#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr const char* kWorld = "quarlo-frames";

// A frame of another origin cannot be looked into: reading its location throws.
constexpr const char* kScript = R"((function () {
  function sameOrigin(w) {
    for (var i = 0; i < w.frames.length; i++) {
      try {
        if (w.frames[i].location.origin !== window.location.origin) return false;
      } catch (e) {
        return false;
      }
      if (!sameOrigin(w.frames[i])) return false;
    }
    return true;
  }
  if (window.frames.length === 0) return 'none';
  return sameOrigin(window) ? 'same' : 'other';
})())";

using Answer = std::function<void(std::optional<GtkWebViewFrameCheck::Frames>)>;

}  // namespace

void GtkWebViewFrameCheck::run(WebKitWebView* view, GCancellable* cancellable, Answer answer) {
    webkit_web_view_evaluate_javascript(view, kScript, -1, kWorld, nullptr, cancellable, finished,
                                        new Answer(std::move(answer)));
}

void GtkWebViewFrameCheck::finished(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes back the copy allocated in run(), so it is deleted on every way out.
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    // Other is the cautious default: a script error, a value that is not a string or an unexpected
    // word all end up here.
    Frames frames = Frames::Other;
    if (value && jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        if (std::strcmp(text, "none") == 0)
            frames = Frames::None;
        else if (std::strcmp(text, "same") == 0)
            frames = Frames::SameOrigin;
        g_free(text);
    }
    // Cancellation overrides whatever was found, so the caller can tell a dropped check from an
    // undecided one.
    if (value)
        g_object_unref(value);
    (*answer)(cancelled ? std::nullopt : std::optional<Frames>(frames));
}

}  // namespace platform
