#include "platform/linux/HeadlessWebViewFactory.h"

#include <algorithm>

namespace platform {

HeadlessWebViewFactory::HeadlessWebViewFactory(LinuxRunLoop& loop)
    : loop_(loop), live_(std::make_shared<std::vector<HeadlessWebViewBackend*>>()) {}

std::unique_ptr<WebViewBackend> HeadlessWebViewFactory::makeWebView() {
    auto backend = std::make_unique<HeadlessWebViewBackend>(loop_);
    HeadlessWebViewBackend* raw = backend.get();
    live_->push_back(raw);
    // The backend may outlive the factory; the weak link keeps its end of the listing harmless then.
    const std::weak_ptr<std::vector<HeadlessWebViewBackend*>> weak = live_;
    backend->keepRegistration(Subscription([weak, raw] {
        if (auto live = weak.lock())
            std::erase(*live, raw);
    }));
    return backend;
}

}  // namespace platform
