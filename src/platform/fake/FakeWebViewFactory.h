#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/WebViewBackend.h"
#include "platform/fake/FakeWebViewBackend.h"
#include "platform/fake/FakeWebViewSite.h"

namespace platform::fake {

// Makes fake web views that share one scripted site, and keeps a list of the live ones so a test can
// reach the web view that the system made.
class FakeWebViewFactory : public WebViewFactory {
  public:
    FakeWebViewFactory();

    std::unique_ptr<WebViewBackend> makeWebView() override;

    FakeWebViewSite& site() { return *site_; }
    // The backends not yet destroyed, in the order they were made.
    const std::vector<FakeWebViewBackend*>& backends() const { return registry_->live; }
    // The live backend made last; nullptr when there is none.
    FakeWebViewBackend* last() const { return registry_->live.empty() ? nullptr : registry_->live.back(); }
    std::size_t madeCount() const { return registry_->made; }
    // Settles every live backend until none has a pending step; returns how many steps ran.
    std::size_t settleAll();

  private:
    struct Registry {
        std::vector<FakeWebViewBackend*> live;
        std::size_t made = 0;
    };

    std::shared_ptr<FakeWebViewSite> site_;
    std::shared_ptr<Registry> registry_;
};

}  // namespace platform::fake
