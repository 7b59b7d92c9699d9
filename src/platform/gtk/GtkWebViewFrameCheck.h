#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

namespace platform {

// What WebKit does not tell about a navigation of the page: the frame it happens in. The page's frames
// are looked at by a script in a world of the app's own, out of reach of the page's scripts: a page
// without subframes navigates in its main frame, and a page whose every frame holds a document of the
// main document's origin navigates with that origin, in whichever frame; any other page leaves both open.
class GtkWebViewFrameCheck {
  public:
    enum class Frames { None, SameOrigin, Other };

    // The answer comes on a later turn: Other when the page could not be asked, none when the check was
    // cancelled.
    static void run(WebKitWebView* view, GCancellable* cancellable,
                    std::function<void(std::optional<Frames>)> answer);

  private:
    static void finished(GObject* view, GAsyncResult* result, gpointer answer);
};

}  // namespace platform
