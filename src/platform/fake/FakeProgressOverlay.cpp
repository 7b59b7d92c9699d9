/*
 * Holds one touch block on the key window from the first show() until dismiss(); repeated shows
 * are counted but do not stack another block.
 */
#include "platform/fake/FakeProgressOverlay.h"

#include "platform/ui/Window.h"

namespace platform::fake {

void FakeProgressOverlay::show() {
    ++showCount_;
    if (showing_)
        return;
    showing_ = true;
    if (ui::Window* window = ui::Window::keyWindow())
        touchBlock_ = window->blockTouches([] { return true; });
}

void FakeProgressOverlay::dismiss() {
    ++dismissCount_;
    showing_ = false;
    touchBlock_.reset();
}

}  // namespace platform::fake
