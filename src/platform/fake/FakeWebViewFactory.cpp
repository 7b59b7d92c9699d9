#include "platform/fake/FakeWebViewFactory.h"

#include <algorithm>

namespace platform::fake {

FakeWebViewFactory::FakeWebViewFactory()
    : site_(std::make_shared<FakeWebViewSite>()), registry_(std::make_shared<Registry>()) {}

std::unique_ptr<WebViewBackend> FakeWebViewFactory::makeWebView() {
    auto backend = std::make_unique<FakeWebViewBackend>(site_);
    FakeWebViewBackend* raw = backend.get();
    registry_->live.push_back(raw);
    ++registry_->made;
    // The backend may outlive the factory; the weak link keeps its end of the listing harmless then.
    const std::weak_ptr<Registry> weak = registry_;
    backend->keepRegistration(Subscription([weak, raw] {
        if (auto registry = weak.lock())
            std::erase(registry->live, raw);
    }));
    return backend;
}

std::size_t FakeWebViewFactory::settleAll() {
    std::size_t ran = 0;
    bool progressed = true;
    while (progressed && ran < FakeWebViewBackend::kMaxStepsPerSettle) {
        progressed = false;
        // A copy: a step may make or destroy web views.
        const auto snapshot = registry_->live;
        for (FakeWebViewBackend* backend : snapshot) {
            if (std::find(registry_->live.begin(), registry_->live.end(), backend) == registry_->live.end())
                continue;
            if (backend->deliverNext()) {
                ++ran;
                progressed = true;
            }
        }
    }
    return ran;
}

}  // namespace platform::fake
