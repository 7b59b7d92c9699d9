/*
 * Holds one touch block from show() to dismiss(); without a key window the overlay counts as
 * showing but blocks nothing.
 */
#include "platform/linux/HeadlessProgressOverlay.h"

#include "platform/ui/Window.h"

namespace platform {

void HeadlessProgressOverlay::show() {
    if (showing_)
        return;
    showing_ = true;
    if (ui::Window* window = ui::Window::keyWindow())
        touchBlock_ = window->blockTouches([] { return true; });
}

void HeadlessProgressOverlay::dismiss() {
    showing_ = false;
    touchBlock_.reset();
}

}  // namespace platform
